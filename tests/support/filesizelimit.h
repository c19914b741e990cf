#ifndef FILESIZELIMIT_H
#define FILESIZELIMIT_H

#include <QByteArray>
#include <QString>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs body in a child process in which no file may grow past limit bytes,
// as on a full disk: a write beyond it fails with the system's "File too
// large". Answers the text body returned, or why the child gave none.
inline QString withFileSizeLimit(rlim_t limit, const std::function<QString()>& body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = fork();
    if (child < 0)
        return QStringLiteral("no child");
    if (child == 0) {
        close(channel[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{limit, limit};
        QByteArray answer = setrlimit(RLIMIT_FSIZE, &small) == 0 ? body().toUtf8() : QByteArray("no limit");
        const char* data = answer.constData();
        qint64 left = answer.size();
        while (left > 0) {
            const ssize_t sent = ::write(channel[1], data, size_t(left));
            if (sent <= 0)
                break;
            data += sent;
            left -= sent;
        }
        close(channel[1]);
        // No exit handlers: they belong to the parent.
        _exit(0);
    }
    close(channel[1]);
    QByteArray answer;
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(channel[0], chunk, sizeof chunk)) > 0)
        answer.append(chunk, int(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child failed");
    return QString::fromUtf8(answer);
}

#endif
