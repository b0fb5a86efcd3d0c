#include "platform/translation/NullFlushPipeline.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace penwick {

namespace {

using Clock = std::chrono::steady_clock;

void closeIfOpen(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The process environment with a UTF-8 character type, which the stream tools read their input
// in.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("LC_ALL=", 0) == 0 || entry.rfind("LC_CTYPE=", 0) == 0) {
            continue;
        }
        out.push_back(entry);
    }
    out.emplace_back("LC_ALL=C.UTF-8");
    return out;
}

} // namespace

NullFlushPipeline::NullFlushPipeline(QList<Stage> stages) : m_stages(std::move(stages)) {}

NullFlushPipeline::~NullFlushPipeline() {
    stop();
}

bool NullFlushPipeline::start(QString* detail) {
    stop();
    if (m_stages.isEmpty()) {
        if (detail) {
            *detail = QStringLiteral("the pipeline has no programs");
        }
        return false;
    }
    int inputPair[2] = {-1, -1};
    int outputPair[2] = {-1, -1};
    // Sockets rather than pipes: writing to a dead reader then fails with EPIPE (MSG_NOSIGNAL)
    // instead of raising SIGPIPE in the whole application.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputPair) != 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, outputPair) != 0) {
        if (detail) {
            *detail = QString::fromLocal8Bit(std::strerror(errno));
        }
        closeIfOpen(inputPair[0]);
        closeIfOpen(inputPair[1]);
        return false;
    }
    m_input = inputPair[0];
    m_output = outputPair[0];
    ++m_starts;

    const std::vector<std::string> environment = childEnvironment();
    std::vector<char*> envp;
    for (const std::string& e : environment) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    int previousRead = inputPair[1];
    bool ok = true;
    for (qsizetype i = 0; i < m_stages.size() && ok; ++i) {
        const bool last = i + 1 == m_stages.size();
        int next[2] = {-1, -1};
        if (!last && ::pipe2(next, O_CLOEXEC) != 0) {
            ok = false;
            if (detail) {
                *detail = QString::fromLocal8Bit(std::strerror(errno));
            }
            break;
        }
        const int writeEnd = last ? outputPair[1] : next[1];

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, previousRead, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, writeEnd, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, m_group);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

        const Stage& stage = m_stages.at(i);
        std::vector<std::string> words;
        words.push_back(stage.program.toStdString());
        for (const QString& a : stage.arguments) {
            words.push_back(a.toStdString());
        }
        std::vector<char*> argv;
        for (std::string& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);

        pid_t pid = 0;
        const int rc =
            ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(previousRead);
        if (!last) {
            ::close(next[1]);
        }
        if (rc != 0) {
            ok = false;
            if (detail) {
                *detail = QStringLiteral("%1: %2").arg(stage.program,
                                                       QString::fromLocal8Bit(std::strerror(rc)));
            }
            if (!last) {
                ::close(next[0]);
            }
            previousRead = -1;
            break;
        }
        if (m_group == 0) {
            m_group = pid;
        }
        m_pids.append(pid);
        previousRead = last ? -1 : next[0];
    }
    closeIfOpen(previousRead);
    ::close(outputPair[1]);
    if (!ok) {
        stop();
        return false;
    }
    return true;
}

bool NullFlushPipeline::isRunning() {
    if (m_pids.isEmpty()) {
        return false;
    }
    const QList<pid_t> pids = m_pids;
    for (pid_t pid : pids) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r != 0) {
            // Exited (and now reaped), or no longer ours.
            m_pids.removeOne(pid);
            stop();
            return false;
        }
    }
    return true;
}

void NullFlushPipeline::stop() {
    closeIfOpen(m_input);
    closeIfOpen(m_output);
    if (m_group > 0) {
        ::kill(-m_group, SIGKILL);
    }
    for (pid_t pid : m_pids) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_pids.clear();
    m_group = 0;
}

QByteArray NullFlushPipeline::request(const QByteArray& input, std::chrono::milliseconds timeout,
                                      Failure& failure, QString* detail) {
    failure = Failure::none;
    const bool wasRunning = isRunning();
    if (!wasRunning && !start(detail)) {
        failure = Failure::startFailed;
        return {};
    }
    const auto started = Clock::now();
    QByteArray answer = exchange(input, timeout, failure, detail);
    if (failure == Failure::died && wasRunning) {
        // A program died while the pipeline was idle (its exit had not been seen yet): once more,
        // on a fresh pipeline, within what is left of the time limit.
        const auto left =
            timeout - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        if (left.count() > 0 && start(detail)) {
            answer = exchange(input, left, failure, detail);
        }
    }
    return answer;
}

QByteArray NullFlushPipeline::exchange(const QByteArray& input, std::chrono::milliseconds timeout,
                                       Failure& failure, QString* detail) {
    failure = Failure::none;
    QByteArray message = input;
    message.replace('\0', QByteArray());
    message.append('\0');

    const auto deadline = Clock::now() + timeout;
    qsizetype written = 0;
    QByteArray answer;
    char buffer[65536];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            failure = Failure::timedOut;
            if (detail) {
                *detail = QStringLiteral("no answer within %1 ms").arg(timeout.count());
            }
            stop();
            return {};
        }
        pollfd fds[2] = {{m_output, POLLIN, 0}, {m_input, POLLOUT, 0}};
        const nfds_t count = written < message.size() ? 2 : 1;
        const int ready = ::poll(fds, count, static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            failure = Failure::died;
            if (detail) {
                *detail = QString::fromLocal8Bit(std::strerror(errno));
            }
            stop();
            return {};
        }
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n =
                ::send(m_input, message.constData() + written,
                       static_cast<size_t>(message.size() - written), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                failure = Failure::died;
                if (detail) {
                    *detail = QStringLiteral("the first program stopped reading");
                }
                stop();
                return {};
            }
            if (n > 0) {
                written += n;
            }
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            const ssize_t n = ::recv(m_output, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                failure = Failure::died;
                if (detail) {
                    *detail = QStringLiteral("the last program closed its output");
                }
                stop();
                return {};
            }
            if (n > 0) {
                const char* end = static_cast<const char*>(std::memchr(buffer, '\0', n));
                if (end) {
                    answer.append(buffer, end - buffer);
                    // Programs flush what they hold, NUL included, when their input ends: an
                    // answer that a dead program's neighbours made up is no answer.
                    if (!isRunning()) {
                        failure = Failure::died;
                        if (detail) {
                            *detail = QStringLiteral("a program of the pipeline exited");
                        }
                        return {};
                    }
                    // Anything after the answer's NUL belongs to no request.
                    return answer;
                }
                answer.append(buffer, n);
            }
        }
    }
}

} // namespace penwick
