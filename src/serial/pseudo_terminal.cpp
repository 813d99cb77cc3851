/*
 * Creates and drives a pseudo-terminal pair standing in for a serial station. open makes the pair
 * in raw mode, names the slave and may point a symbolic link at it. The object then owns both
 * descriptors and that link until release. write and read loop on the non-blocking master under
 * one deadline per call, waiting in poll between attempts.
 */
#include "serial/pseudo_terminal.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace brezmor {
namespace {

using Clock = std::chrono::steady_clock;

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline already past gives 0, so poll only looks and returns at once; very long waits are
    // capped to fit poll's int.
    return left > 0 ? int(std::min<long long>(left, 1'000'000'000)) : 0;
}

// Waits for `events` on `descriptor` until the deadline; false when the time ran out.
bool WaitFor(int descriptor, short events, Clock::time_point deadline)
{
    pollfd entry{descriptor, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready > 0)
            return true;
        // An interrupted poll is retried with the time still left. poll also reports ready for a
        // hang-up or error, which the caller's next read or write then reports.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

std::filesystem::path FilePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Puts a symbolic link at `linkPath` to `target`, replacing a link left by an
// earlier run but nothing else.
std::optional<QString> MakeLink(const QString& linkPath, const QString& target)
{
    const std::filesystem::path link = FilePath(linkPath);
    const QString failure = QStringLiteral("Cannot link %1 to %2: ").arg(linkPath, target);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(link, error);
    // symlink_status does not follow a link, and it reports nothing there when the path is missing
    // or cannot be examined.
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_symlink(status))
            return failure + QStringLiteral("a file that is not a symbolic link is in the way");
        if (!std::filesystem::remove(link, error))
            return failure + QString::fromStdString(error.message());
    }
    std::filesystem::create_symlink(FilePath(target), link, error);
    if (error)
        return failure + QString::fromStdString(error.message());
    return std::nullopt;
}

}  // namespace

PseudoTerminalOpen PseudoTerminal::open(const QString& linkPath)
{
    int master = -1;
    int slave = -1;
    termios raw{};
    ::cfmakeraw(&raw);
    // The raw termios is applied to the slave as it is made.
    if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
        return QStringLiteral("Cannot open a pseudo-terminal: %1").arg(ErrnoText(errno));
    // Not inherited by a program the test or the simulator starts.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    char name[256] = {};
    const int nameError = ::ptsname_r(master, name, sizeof name);
    // Built before the name check, so any early return from here closes both descriptors through
    // the destructor.
    PseudoTerminal terminal(master, slave, nameError == 0 ? QFile::decodeName(name) : QString(), QString());
    if (nameError != 0)
        return QStringLiteral("Cannot name the pseudo-terminal's slave: %1").arg(ErrnoText(nameError));
    if (!linkPath.isEmpty()) {
        if (std::optional<QString> failure = MakeLink(linkPath, terminal.m_slavePath))
            return *std::move(failure);
        // Set only after the link exists, so release never removes a link this call did not make.
        terminal.m_linkPath = linkPath;
    }
    return terminal;
}

PseudoTerminal::PseudoTerminal(int master, int slave, QString slavePath, QString linkPath)
    : m_master(master)
    , m_slave(slave)
    , m_slavePath(std::move(slavePath))
    , m_linkPath(std::move(linkPath))
{
}

// The moved-from terminal keeps -1 descriptors and empty paths, so its destructor closes and
// removes nothing.
PseudoTerminal::PseudoTerminal(PseudoTerminal&& other) noexcept
    : m_master(std::exchange(other.m_master, -1))
    , m_slave(std::exchange(other.m_slave, -1))
    , m_slavePath(std::exchange(other.m_slavePath, QString()))
    , m_linkPath(std::exchange(other.m_linkPath, QString()))
{
}

PseudoTerminal& PseudoTerminal::operator=(PseudoTerminal&& other) noexcept
{
    if (this != &other) {
        release();
        m_master = std::exchange(other.m_master, -1);
        m_slave = std::exchange(other.m_slave, -1);
        m_slavePath = std::exchange(other.m_slavePath, QString());
        m_linkPath = std::exchange(other.m_linkPath, QString());
    }
    return *this;
}

PseudoTerminal::~PseudoTerminal()
{
    release();
}

void PseudoTerminal::release() noexcept
{
    if (!m_linkPath.isEmpty()) {
        // Another simulator may have taken the name over since.
        std::error_code error;
        // read_symlink fails or gives another target when the link has been replaced; only a link
        // still naming this slave is removed.
        if (std::filesystem::read_symlink(FilePath(m_linkPath), error) == FilePath(m_slavePath))
            std::filesystem::remove(FilePath(m_linkPath), error);
    }
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    // Resetting the fields keeps a later release from closing or removing anything twice.
    m_master = -1;
    m_slave = -1;
    m_linkPath.clear();
}

std::optional<QString> PseudoTerminal::write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    // One deadline covers the whole call, partial writes included; empty input returns at once.
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_master, bytes.data(), bytes.size());
        if (written > 0) {
            bytes = bytes.subspan(std::size_t(written));
            continue;
        }
        // A return of 0, EAGAIN or EINTR leads to a wait for room; any other errno ends the call.
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return QStringLiteral("Cannot write to the pseudo-terminal %1: %2").arg(m_slavePath, ErrnoText(errno));
        if (!WaitFor(m_master, POLLOUT, deadline))
            return QStringLiteral("Timed out writing to the pseudo-terminal %1: %2 bytes not taken")
                .arg(m_slavePath)
                .arg(bytes.size());
    }
    return std::nullopt;
}

PseudoTerminalRead PseudoTerminal::read(std::size_t count, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    // Sized for `count` up front and cut to what arrived; a count of 0 gives an empty vector
    // without reading.
    std::vector<std::uint8_t> bytes(count);
    std::size_t received = 0;
    while (received < count) {
        const ssize_t n = ::read(m_master, bytes.data() + received, count - received);
        if (n > 0) {
            received += std::size_t(n);
            continue;
        }
        if (n == 0)
            return QStringLiteral("Cannot read from the pseudo-terminal %1: the other side is closed").arg(m_slavePath);
        if (errno != EAGAIN && errno != EINTR)
            return QStringLiteral("Cannot read from the pseudo-terminal %1: %2").arg(m_slavePath, ErrnoText(errno));
        // Running out of time is no error: the bytes received so far are returned, possibly none.
        if (!WaitFor(m_master, POLLIN, deadline))
            break;
    }
    bytes.resize(received);
    return bytes;
}

}  // namespace brezmor
