/*
 * Opens, reads and writes files by descriptor so that each check and each use apply to the same
 * open file. Fd owns one descriptor and closes it on destruction. Names below a folder pass
 * cleanRelativeName, then openBeneath resolves them beneath an open folder descriptor: through
 * openat2 where the kernel has it, otherwise one part at a time by openBeneathWalking. readOpen
 * reads with the size limit applied twice, and writeBeneath replaces a file through a temporary
 * file and a rename.
 */
#include "window/files/file_open.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace files {

Fd::~Fd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Fd::Fd(Fd&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

// The old descriptor moves into other and is closed when other is destroyed, so assignment never
// leaks it.
Fd& Fd::operator=(Fd&& other) noexcept
{
    std::swap(m_fd, other.m_fd);
    return *this;
}

// The caller now owns the descriptor; the destructor will not close it.
int Fd::release()
{
    return std::exchange(m_fd, -1);
}

namespace {

// Set once the kernel said it has no openat2 (before 5.6, or a filter that hides it).
std::atomic<bool> g_noOpenat2 { false };

// C0 controls, DEL and the C1 range; for example U+0009 and U+0085 count, U+00A0 does not.
bool isControl(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u < 0xA0);
}

QString describe(const QString& name, const QString& why)
{
    return name + QStringLiteral(": ") + why;
}

FileRead refused(const QString& name, const QString& why, FileRead::Status status = FileRead::Refused)
{
    FileRead result;
    result.status = status;
    result.error = describe(name, why);
    return result;
}

// EXDEV comes from a name leaving the folder under RESOLVE_BENEATH, ELOOP from a link met with
// O_NOFOLLOW or RESOLVE_NO_MAGICLINKS.
QString openFailure(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("no such file");
    case EXDEV:
    case ELOOP:
        return QStringLiteral("leads outside its folder or through a link");
    case ENXIO:
        return QStringLiteral("not a regular file");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// The whole regular file behind fd, never more than maxBytes; the size is taken from the open file, not
// from the name, and checked again while reading, since a file may grow (or be a device that never ends).
FileRead readOpen(int fd, const QString& name, qint64 maxBytes)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return refused(name, openFailure(errno));
    if (!S_ISREG(st.st_mode))
        return refused(name, QStringLiteral("not a regular file"));
    if (st.st_size > maxBytes)
        return refused(name, QStringLiteral("larger than %1 bytes").arg(maxBytes));
    // The open used O_NONBLOCK so a FIFO could not stall it. Once the file is known to be regular,
    // the flag is cleared so reads behave normally.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refused(name, openFailure(errno));
    FileRead result;
    result.bytes.reserve(int(st.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refused(name, openFailure(errno));
        if (n == 0)
            break;
        // The limit is checked on every chunk as well as on st_size. With maxBytes 100, a file
        // that was 90 bytes at fstat but reaches 150 while read is refused.
        if (result.bytes.size() + qint64(n) > maxBytes)
            return refused(name, QStringLiteral("larger than %1 bytes").arg(maxBytes));
        result.bytes.append(buffer, int(n));
    }
    result.status = FileRead::Read;
    result.device = st.st_dev;
    result.inode = st.st_ino;
    return result;
}

Fd openFolder(const QString& folder)
{
    return Fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

} // namespace

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes also counts as failure, since retrying it could loop forever.
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

std::optional<QString> cleanRelativeName(const QString& relative)
{
    // A name containing NUL is refused by isControl, because U+0000 is below 0x20.
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')))
        return std::nullopt;
    for (const QChar c : relative) {
        if (isControl(c) || c == QLatin1Char('\\'))
            return std::nullopt;
    }
    QStringList kept;
    // Empty and "." parts are dropped, so "a//./b/" becomes "a/b", while "./" leaves nothing and
    // is refused.
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            kept.append(part);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1Char('/'));
}

Fd openBeneathWalking(int folderFd, const QByteArray& relative, int flags, mode_t mode)
{
    const QList<QByteArray> parts = relative.split('/');
    // A duplicate is taken so that replacing current, which closes the old descriptor, never
    // closes the caller's folderFd.
    Fd current(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    // For "a/b/c.xml" this opens "a", then "b", each as a folder without following links. The last
    // part is then opened with the caller's flags.
    for (int i = 0; i + 1 < parts.size() && current.valid(); ++i)
        current = Fd(::openat(current.get(), parts[i].constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!current.valid())
        return Fd();
    return Fd(::openat(current.get(), parts.last().constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

Fd openBeneath(int folderFd, const QByteArray& relative, int flags, mode_t mode)
{
    if (!g_noOpenat2.load()) {
        struct open_how how { };
        how.flags = quint64(flags | O_CLOEXEC);
        // openat2 rejects a nonzero mode unless O_CREAT or O_TMPFILE is set.
        how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, folderFd, relative.constData(), &how, sizeof how);
        // Only ENOSYS and E2BIG mean the call itself is unavailable. Any other result, a refusal
        // included, is returned as it is.
        if (fd >= 0 || (errno != ENOSYS && errno != E2BIG))
            return Fd(int(fd));
        // After this, every later open in the process skips the syscall and walks instead.
        g_noOpenat2.store(true);
    }
    return openBeneathWalking(folderFd, relative, flags, mode);
}

FileRead readBeneath(const QString& folder, const QString& relative, qint64 maxBytes)
{
    const std::optional<QString> clean = cleanRelativeName(relative);
    if (!clean)
        return refused(relative, QStringLiteral("not a file name below %1").arg(folder));
    const QString name = folder + QLatin1Char('/') + *clean;
    const Fd base = openFolder(folder);
    if (!base.valid())
        return refused(name, openFailure(errno), errno == ENOENT ? FileRead::Missing : FileRead::Refused);
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer, and readOpen then refuses
    // anything that is not a regular file.
    const Fd fd = openBeneath(base.get(), QFile::encodeName(*clean), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd.valid())
        return refused(name, openFailure(errno), errno == ENOENT ? FileRead::Missing : FileRead::Refused);
    return readOpen(fd.get(), name, maxBytes);
}

FileRead readRegularFile(const QString& path, qint64 maxBytes)
{
    // An embedded NUL would cut the encoded path short and open a different name.
    if (path.isEmpty() || path.contains(QChar(0)))
        return refused(path, QStringLiteral("not a file name"));
    const Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        return refused(path, openFailure(errno), errno == ENOENT ? FileRead::Missing : FileRead::Refused);
    return readOpen(fd.get(), path, maxBytes);
}

bool writeBeneath(const QString& folder, const QString& relative, const QByteArray& data, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = describe(folder + QLatin1Char('/') + relative, why);
        return false;
    };
    const std::optional<QString> clean = cleanRelativeName(relative);
    if (!clean)
        return fail(QStringLiteral("not a file name"));
    const Fd base = openFolder(folder);
    if (!base.valid())
        return fail(openFailure(errno));
    const QByteArray encoded = QFile::encodeName(*clean);
    const int slash = encoded.lastIndexOf('/');
    const QByteArray leaf = encoded.mid(slash + 1);
    // With no slash the file goes straight into the base folder. Otherwise its parent is resolved
    // beneath the folder, and the rename stays inside that parent.
    const Fd parent = slash < 0 ? Fd(::fcntl(base.get(), F_DUPFD_CLOEXEC, 0))
                                : openBeneath(base.get(), encoded.left(slash), O_RDONLY | O_DIRECTORY);
    if (!parent.valid())
        return fail(openFailure(errno));
    // The leaf is cut to 200 bytes so the temporary name stays within the usual 255-byte limit.
    // The random hex part together with O_EXCL keeps two writers from sharing one temporary file.
    const QByteArray temporary
        = '.' + leaf.left(200) + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".new";
    Fd file(::openat(parent.get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid())
        return fail(openFailure(errno));
    // The data reaches the disk before the rename, so the new name never points at unwritten
    // contents. release lets the result of close be checked without a second close later.
    const bool written = writeAll(file.get(), data) && ::fdatasync(file.get()) == 0 && ::close(file.release()) == 0;
    if (!written || ::renameat(parent.get(), temporary.constData(), parent.get(), leaf.constData()) != 0) {
        // errno is saved before unlinkat can overwrite it.
        const int why = errno;
        ::unlinkat(parent.get(), temporary.constData(), 0);
        return fail(openFailure(why));
    }
    return true;
}

Fd openRegularForWriting(
    const QString& path, bool truncate, QString* error, std::optional<std::pair<dev_t, ino_t>> notThis)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = describe(path, why);
        return Fd();
    };
    if (path.isEmpty() || path.contains(QChar(0)))
        return fail(QStringLiteral("not a file name"));
    // O_TRUNC is left out: truncation waits until the file has been checked below.
    Fd fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd.valid())
        return fail(openFailure(errno));
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0)
        return fail(openFailure(errno));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("not a regular file"));
    // A device and inode pair equal to notThis means the path names the same file being read, for
    // example through a link, and it is refused before anything is truncated.
    if (notThis && notThis->first == st.st_dev && notThis->second == st.st_ino)
        return fail(QStringLiteral("is the file being read"));
    const int flags = ::fcntl(fd.get(), F_GETFL);
    // O_APPEND is added only when not truncating, so existing contents are kept and writes go to
    // the end.
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, (flags & ~O_NONBLOCK) | (truncate ? 0 : O_APPEND)) != 0)
        return fail(openFailure(errno));
    if (truncate && ::ftruncate(fd.get(), 0) != 0)
        return fail(openFailure(errno));
    return fd;
}

} // namespace files
