#include "PrivateNetwork.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kortest {

namespace {

bool WriteFile(const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

bool LoopbackUp(QString& why) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    if (ok) {
        ifr.ifr_flags = short(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
        ok = ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    }
    if (!ok)
        why = QStringLiteral("cannot bring up loopback: %1")
                  .arg(QString::fromLocal8Bit(strerror(errno)));
    if (fd >= 0)
        ::close(fd);
    return ok;
}

} // namespace

bool EnterPrivateNetwork(QString& why) {
    if (::unshare(CLONE_NEWNET) == 0)
        return LoopbackUp(why);
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        why = QStringLiteral("no private network namespace: %1")
                  .arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Root inside, as `unshare -r` does, so that loopback can be brought up.
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map",
                   QByteArray::number(0) + ' ' + QByteArray::number(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map",
                   QByteArray::number(0) + ' ' + QByteArray::number(gid) + " 1")) {
        why = QStringLiteral("cannot map the user into the new namespace");
        return false;
    }
    return LoopbackUp(why);
}

QString PortHolder(quint16 port) {
    // The listening sockets' inodes from the kernel's tables, then the process owning one.
    QStringList inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f{QString::fromLatin1(table)};
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine(); // header
        while (!f.atEnd()) {
            const QList<QByteArray> c = f.readLine().simplified().split(' ');
            if (c.size() < 10 || c[3] != "0A") // LISTEN
                continue;
            const QByteArray local = c[1];
            if (local.mid(local.indexOf(':') + 1).toUInt(nullptr, 16) == port)
                inodes << QString::fromLatin1(c[9]);
        }
    }
    if (inodes.isEmpty())
        return {};
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        if (pid.toInt() <= 0)
            continue;
        const QString fdDir = QStringLiteral("/proc/") + pid + QStringLiteral("/fd");
        for (const QString& fd : QDir(fdDir).entryList(QDir::Files | QDir::System)) {
            const QString target = QFile::symLinkTarget(fdDir + QLatin1Char('/') + fd);
            for (const QString& inode : inodes)
                if (target.endsWith(QStringLiteral("socket:[") + inode + QLatin1Char(']'))) {
                    QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
                    comm.open(QIODevice::ReadOnly);
                    return QStringLiteral("pid %1 (%2)")
                        .arg(pid, QString::fromLocal8Bit(comm.readAll().trimmed()));
                }
        }
    }
    return QStringLiteral("a program this user cannot see");
}

} // namespace kortest
