#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace brezmor {

// "Debug Window": a memo the station readers add diagnostic lines to while
// it is open.
class DebugWindow final : public QDialog {
    Q_OBJECT
public:
    explicit DebugWindow(QWidget* parent = nullptr);
    void addLine(const QString& line);
    [[nodiscard]] QString text() const;

private:
    QPlainTextEdit* m_memo;
};

// The error log behind the error lamp: every line, newest last.
class ErrorLogWindow final : public QDialog {
    Q_OBJECT
public:
    explicit ErrorLogWindow(QWidget* parent = nullptr);
    void setLines(const QStringList& lines);
    void addLine(const QString& line);
    [[nodiscard]] QString text() const;

private:
    QPlainTextEdit* m_memo;
};

// Shown over everything while a logger's history is replayed.
class PleaseWaitWindow final : public QDialog {
    Q_OBJECT
public:
    explicit PleaseWaitWindow(QWidget* parent = nullptr);
    void setProgress(int percent);
    [[nodiscard]] int progress() const;

private:
    QProgressBar* m_progress;
};

// The program's name, version and build, and the maker's web address.
class AboutBox final : public QDialog {
    Q_OBJECT
public:
    AboutBox(const QString& version, int build, QWidget* parent = nullptr);
};

// "Exit Brezmor?": true when the station owner chose "Yes"; "No" is the
// default and what Escape chooses.
[[nodiscard]] bool ConfirmExit(QWidget* parent);

// Paints a small window in the main window's background colour.
void SetBackground(QWidget& window, const QColor& colour);

}  // namespace brezmor
