#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace files {

// A file descriptor, closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept;
    Fd& operator=(Fd&& other) noexcept;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();

private:
    int m_fd;
};

// A name a page, a console line or a file gives for a file below a folder, in its plain form (empty
// and "." parts dropped), or nothing when it is no such name: empty, absolute, with a ".." part, a
// backslash, a NUL or any other control character.
std::optional<QString> cleanRelativeName(const QString& relative);

// What a read found.
struct FileRead {
    enum Status { Read, Missing, Refused };
    Status status = Refused;
    QByteArray bytes; // the whole file when Read
    QString error; // why, naming the file, when Missing or Refused
    // The file's identity (device and inode) when Read.
    dev_t device = 0;
    ino_t inode = 0;
    bool ok() const { return status == Read; }
};

// Reads the regular file that relative names below folder, whole, when it holds at most maxBytes.
// The kernel resolves the name beneath the folder (a "..", an absolute link or a link leading out is
// refused; where the kernel cannot, no link is followed at all). A FIFO, a device, a socket or a
// folder is refused without waiting for anyone; so is a file that grows past maxBytes while read.
FileRead readBeneath(const QString& folder, const QString& relative, qint64 maxBytes);

// Reads a file a person named (a command-line option): any path, links followed, but only a regular
// file, never blocking on the open, and never more than maxBytes.
FileRead readRegularFile(const QString& path, qint64 maxBytes);

// Replaces the file relative names below folder with data in one step (a temporary file beside it,
// then a rename), with the same resolution rules as readBeneath. The folders on the way must exist.
// False, with error, when the name is refused or the write fails; nothing is left half-written.
bool writeBeneath(const QString& folder, const QString& relative, const QByteArray& data, QString* error = nullptr);

// Opens path for appending or (with truncate) rewriting; a new file is made. Only a regular file:
// a FIFO, a device or a folder is refused without waiting. The descriptor, or an invalid one with error.
// The truncation happens only once the file is known to be a regular file and is not the file
// notThis (device, inode) names, so a file can never be emptied before someone reads it.
Fd openRegularForWriting(
    const QString& path, bool truncate, QString* error, std::optional<std::pair<dev_t, ino_t>> notThis = {});

// Opens relative below the folder descriptor with flags (O_CLOEXEC is added), resolved beneath the
// folder by the kernel where it can (links that stay below the folder are followed), else as
// openBeneathWalking does; an invalid descriptor with errno set when refused.
// Writes all of data to fd, going on after interrupted writes; false when a write fails.
bool writeAll(int fd, const QByteArray& data);
Fd openBeneath(int folderFd, const QByteArray& relative, int flags, mode_t mode = 0);
// The same one part at a time, following no link at all (the way for kernels before 5.6).
Fd openBeneathWalking(int folderFd, const QByteArray& relative, int flags, mode_t mode = 0);

} // namespace files
