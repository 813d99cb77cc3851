/*
 * Checks PseudoTerminal through the PtyPair helper. A pseudo-terminal can be reached by a fixed
 * link path whose symbolic link lives only as long as the terminal. A stale link from an earlier
 * run is replaced, while a regular file in the way is kept and named in the error. Closing one
 * terminal leaves alone a link that now names another. Bytes written before the port opens wait
 * for the reader, and a master-side read returns what has come once its time runs out.
 * QtSerialLink is the client that opens the slave side.
 */
#include "serial/pseudo_terminal.h"

#include "serial/qt_serial_link.h"
#include "support/pty_pair.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brezmor {
namespace {

using namespace std::chrono_literals;

// Long enough never to run out on a loaded machine, so a wait that reaches it means the test has
// already failed.
constexpr std::chrono::milliseconds kPatience = 10s;

// The simulator's case: the settings name a fixed path, the pseudo-terminal
// behind it differs from run to run.
TEST(PseudoTerminal, ALinkPathNamesTheSlaveForAsLongAsTheTerminalLives)
{
    const QTemporaryDir folder;
    const QString linkPath = folder.filePath(QStringLiteral("station"));
    {
        PtyPair pty(linkPath);
        EXPECT_EQ(pty.devicePath(), linkPath);
        // The link path is what the program is given; the link must point at the slave device that
        // the pair actually opened.
        EXPECT_EQ(QFileInfo(linkPath).symLinkTarget(), pty.slavePath());

        QtSerialLink link;
        const SerialStatus opened = link.open(linkPath, SerialSettings{});
        // An empty status means success; when one is present, its message is printed.
        ASSERT_FALSE(opened) << opened->message.toStdString();
        // 0xFF bytes show that the slave passes 8-bit values through unchanged.
        pty.write(Bytes("\xFF\xFF"));
        const SerialBytes read = link.readExactly(2, kPatience);
        ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(read));
        EXPECT_EQ(std::get<std::vector<std::uint8_t>>(read), Bytes("\xFF\xFF"));
    }
    // The destructor removes the link it made, so no dangling name is left for the next run.
    EXPECT_FALSE(QFileInfo(linkPath).isSymLink()) << "the link outlived its terminal";
}

TEST(PseudoTerminal, ALinkLeftByAnEarlierRunIsReplaced)
{
    const QTemporaryDir folder;
    const QString linkPath = folder.filePath(QStringLiteral("station"));
    // The link points at a terminal that does not exist, as one left behind by a crashed run
    // would.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/pts/no-such-terminal"), linkPath));

    PtyPair pty(linkPath);
    EXPECT_EQ(QFileInfo(linkPath).symLinkTarget(), pty.slavePath());
}

TEST(PseudoTerminal, AFileInTheWayIsLeftAloneAndNamed)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("readings.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();

    // A regular file at the link path makes the open fail with a message instead of overwriting
    // the file.
    const PseudoTerminalOpen opened = PseudoTerminal::open(path);
    ASSERT_TRUE(std::holds_alternative<QString>(opened));
    const QString& message = std::get<QString>(opened);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot link %1 to /dev/pts/").arg(path))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(": a file that is not a symbolic link is in the way")))
        << message.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's contents are unchanged after the refused open.
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
}

// Two simulators given the same name: the second takes it over, and the
// first, closing later, must not remove the second one's link.
TEST(PseudoTerminal, ClosingLeavesALinkThatNamesAnotherTerminal)
{
    const QTemporaryDir folder;
    const QString linkPath = folder.filePath(QStringLiteral("station"));
    auto first = std::make_unique<PtyPair>(linkPath);
    const PtyPair second(linkPath);
    // The first pair is destroyed after the second has taken over the name. Its cleanup must check
    // where the link points before removing it.
    first.reset();
    EXPECT_EQ(QFileInfo(linkPath).symLinkTarget(), second.slavePath());
}

// Bytes written before the program opens its port wait for it, as a
// station's first frame waits in the UART.
TEST(PseudoTerminal, BytesWaitForTheProgramToOpenThePort)
{
    // Without a link path, the device path is the slave itself.
    PtyPair pty;
    pty.write(Bytes("early"));
    QtSerialLink link;
    const SerialStatus opened = link.open(pty.devicePath(), SerialSettings{});
    ASSERT_FALSE(opened) << opened->message.toStdString();
    const SerialBytes read = link.readExactly(5, kPatience);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(read));
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(read), Bytes("early"));
}

TEST(PseudoTerminal, AMasterReadReturnsWhatCameWhenTheTimeRunsOut)
{
    PtyPair pty;
    QtSerialLink link;
    const SerialStatus opened = link.open(pty.devicePath(), SerialSettings{});
    ASSERT_FALSE(opened) << opened->message.toStdString();
    ASSERT_FALSE(link.write(Bytes("ab"), kPatience));

    // Only two of the five requested bytes arrive, and the read returns them when 100 ms have
    // passed instead of failing.
    EXPECT_EQ(pty.read(5, 100ms), Bytes("ab"));
    // A zero wait returns at once with no bytes.
    EXPECT_EQ(pty.read(1, 0ms), Bytes("")) << "nothing more was sent";
}

}  // namespace
}  // namespace brezmor
