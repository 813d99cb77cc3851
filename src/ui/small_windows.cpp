/*
 * Builds the program's small dialogs and two helpers. The debug and error-log windows each wrap a
 * read-only plain-text memo made by MakeMemo and append lines to its end; the error log can also
 * replace all of its text at once. The please-wait window shows a 0 to 100 progress bar and has no
 * title-bar close button. The about box shows the name, version, build and a link, ConfirmExit
 * asks a yes-or-no question, and SetBackground paints a window's background.
 */
#include "ui/small_windows.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brezmor {
namespace {

constexpr auto kMakerAddress = "https://www.brezmor.example/";

// Shared by both log windows so they get the same minimum size and read-only state; the widget
// passed as parent owns the memo.
QPlainTextEdit* MakeMemo(QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    memo->setMinimumSize(480, 300);
    return memo;
}

}  // namespace

DebugWindow::DebugWindow(QWidget* parent) : QDialog(parent), m_memo(MakeMemo(this))
{
    setWindowTitle(QStringLiteral("Debug Window"));
    m_memo->setObjectName(QStringLiteral("DebugMemo"));
    // The memo starts with a heading line, so text() is never empty and every added line follows
    // the heading.
    m_memo->setPlainText(QStringLiteral("Debug info:"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memo);
}

void DebugWindow::addLine(const QString& line)
{
    m_memo->appendPlainText(line);
}

QString DebugWindow::text() const
{
    return m_memo->toPlainText();
}

ErrorLogWindow::ErrorLogWindow(QWidget* parent) : QDialog(parent), m_memo(MakeMemo(this))
{
    setWindowTitle(QStringLiteral("Error Log"));
    m_memo->setObjectName(QStringLiteral("ErrorMemo"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memo);
}

void ErrorLogWindow::setLines(const QStringList& lines)
{
    // Replaces the whole text with one line per entry; an empty list leaves an empty memo.
    m_memo->setPlainText(lines.join(u'\n'));
}

void ErrorLogWindow::addLine(const QString& line)
{
    m_memo->appendPlainText(line);
}

QString ErrorLogWindow::text() const
{
    return m_memo->toPlainText();
}

PleaseWaitWindow::PleaseWaitWindow(QWidget* parent) : QDialog(parent), m_progress(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Please wait"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Without a close button the window goes away only when the code that owns it closes it.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    // The range 0 to 100 matches setProgress taking a percent; QProgressBar ignores a value
    // outside its range and keeps the current one.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(QStringLiteral("Downloading data"), this));
    layout->addWidget(new QLabel(QStringLiteral("Please wait"), this));
    m_progress->setMinimumWidth(280);
    layout->addWidget(m_progress);
}

void PleaseWaitWindow::setProgress(int percent)
{
    m_progress->setValue(percent);
}

int PleaseWaitWindow::progress() const
{
    return m_progress->value();
}

AboutBox::AboutBox(const QString& version, int build, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Brezmor"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* name = new QLabel(QStringLiteral("Brezmor"), this);
    QFont big = name->font();
    // The name is shown at 1.6 times the default point size, so 9 pt becomes 14.4 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    layout->addWidget(name);
    layout->addWidget(new QLabel(QStringLiteral("Version %1").arg(version), this));
    layout->addWidget(new QLabel(QStringLiteral("build %1").arg(build), this));
    // Both %1 take the same text, so the visible link shows exactly what it opens.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(QString::fromLatin1(kMakerAddress)), this);
    link->setObjectName(QStringLiteral("MakerLink"));
    // Opens in the default browser; the hand cursor comes with the link.
    link->setOpenExternalLinks(true);
    // Lets the label take link clicks and keyboard focus instead of behaving as plain text.
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    layout->addWidget(link);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

bool ConfirmExit(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Exit Brezmor?"), QStringLiteral("Are you sure you want to exit?"),
                    QMessageBox::NoButton, parent);
    // The buttons are custom, so the answer is read from clickedButton rather than from the return
    // value of exec.
    QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    // Every outcome other than a click on Yes, including closing the box, returns false.
    return box.clickedButton() == yes;
}

void SetBackground(QWidget& window, const QColor& colour)
{
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, colour);
    window.setPalette(palette);
    // Without auto-fill, the palette's window colour would not be painted behind the child
    // widgets.
    window.setAutoFillBackground(true);
}

}  // namespace brezmor
