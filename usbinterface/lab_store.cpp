/*
 * Holds one lab file and its state file in memory and re-reads each only when its stat signature
 * changes. refresh compares signatures, re-parses whichever file changed and merges the lab into
 * the state. modify takes a lock file shared with other processes, refreshes, applies the change
 * and saves the result with QSaveFile. After the save it records the new state signature, so the
 * next refresh does not parse the store's own write.
 */
#include "lab_store.h"

#include "window/files/file_open.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>

#include <cstdio>
#include <sys/stat.h>

bool LabStore::Signature::operator==(const Signature& o) const
{
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size && mtimeSec == o.mtimeSec
        && mtimeNsec == o.mtimeNsec;
}

LabStore::LabStore(const QString& labPath)
    : m_labPath(labPath)
    , m_statePath(statePathFor(labPath))
{
}

QString LabStore::statePathFor(const QString& labPath)
{
    // "lab.json" loses its 5-character ".json" suffix and becomes "lab.state.json".
    if (labPath.endsWith(QLatin1String(".json")))
        return labPath.left(labPath.size() - 5) + QStringLiteral(".state.json");
    return labPath + QStringLiteral(".state");
}

LabStore::Signature LabStore::signatureOf(const QString& path)
{
    // A stat per call: the state file is replaced by rename, so a new inode
    // tells a change even within one timestamp tick.
    Signature s;
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = quint64(st.st_size);
    s.mtimeSec = qint64(st.st_mtim.tv_sec);
    s.mtimeNsec = qint64(st.st_mtim.tv_nsec);
    return s;
}

bool LabStore::refresh()
{
    const Signature labSignature = signatureOf(m_labPath);
    const Signature stateSignature = signatureOf(m_statePath);
    if (m_loaded && labSignature == m_labSignature && stateSignature == m_stateSignature)
        return m_error.isEmpty();

    if (!m_loaded || labSignature != m_labSignature) {
        // The error is printed only when its text changes, so repeated refreshes of one bad lab
        // file report it once.
        const QString previousError = m_error;
        // The lab is a file a person names: a FIFO or a device there must not stall the library.
        const files::FileRead file = files::readRegularFile(m_labPath, kLabFileMaxBytes);
        std::optional<Lab> lab;
        if (!file.ok())
            m_error = QStringLiteral("cannot read the lab file (%1)").arg(file.error);
        else
            lab = parseLab(file.bytes, &m_error);
        if (lab)
            m_error.clear();
        m_lab = lab.value_or(Lab {});
        if (!m_error.isEmpty() && m_error != previousError)
            std::fprintf(
                stderr, "usbinterface: lab %s refused: %s\n", qUtf8Printable(m_labPath), qUtf8Printable(m_error));
        m_labSignature = labSignature;
    }
    if (!m_loaded || stateSignature != m_stateSignature) {
        const files::FileRead file = files::readRegularFile(m_statePath, kLabStateMaxBytes);
        // A missing or unreadable state file reads as an empty state, and the merge below fills it
        // from the lab.
        m_state = file.ok() ? parseState(file.bytes) : LabState {};
        m_stateSignature = stateSignature;
    }
    // The merge runs on every refresh that reaches this point, so a changed lab adds devices even
    // when the state file did not change.
    mergeLabIntoState(m_lab, &m_state);
    m_loaded = true;
    return m_error.isEmpty();
}

bool LabStore::modify(const std::function<bool(const Lab&, LabState&)>& change)
{
    QLockFile lock(m_statePath + QStringLiteral(".lock"));
    // A lock older than 10 seconds counts as stale, and tryLock waits up to 10 seconds before
    // giving up.
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(10000))
        return false;
    refresh();
    // A change that returns false writes nothing and still counts as success.
    if (!change(m_lab, m_state))
        return true;
    return save();
}

bool LabStore::save()
{
    QSaveFile file(m_statePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(serializeState(m_state));
    if (!file.commit())
        return false;
    m_stateSignature = signatureOf(m_statePath);
    return true;
}
