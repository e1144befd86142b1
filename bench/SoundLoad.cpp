// SPDX-License-Identifier: GPL-3.0-or-later
// The sound worker's load as the program puts it: two words every three seconds
// (the first at once, the second 1.5 s later), optionally with the continuous
// tone. Reports CPU as a percentage of one core and each thread's wakeups.
// Usage: bench_sound_load [--mode voice|tone|both|idle] [--seconds N] [--device PCM]
#include "platform/Sound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct ThreadStats
{
    QString tid;
    QString name;
    long long ticks = 0;
    long long voluntary = 0;
    long long involuntary = 0;
};

QList<ThreadStats> threadStats()
{
    QList<ThreadStats> all;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadStats t;
        t.tid = tid;
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            const int close = line.lastIndexOf(')');
            t.name = QString::fromLatin1(line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1));
            const QList<QByteArray> fields = line.mid(close + 2).split(' ');
            // utime and stime are fields 14 and 15 of the whole line.
            if (fields.size() > 12)
                t.ticks = fields[11].toLongLong() + fields[12].toLongLong();
        }
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &l : status.readAll().split('\n')) {
                if (l.startsWith("voluntary_ctxt_switches:"))
                    t.voluntary = l.mid(24).trimmed().toLongLong();
                else if (l.startsWith("nonvoluntary_ctxt_switches:"))
                    t.involuntary = l.mid(27).trimmed().toLongLong();
            }
        }
        all.push_back(t);
    }
    return all;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::string mode = "voice";
    std::string device = "default";
    double seconds = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--mode"))
            mode = argv[i + 1];
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--device"))
            device = argv[i + 1];
    }
    const bool voice = mode == "voice" || mode == "both";
    const bool toneOn = mode == "tone" || mode == "both";

    Sound sound(device);
    sound.setDucking(mode == "both");
    if (toneOn)
        sound.setTone(600);
    // Let the device open before measuring.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const QList<ThreadStats> before = threadStats();
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(std::llround(seconds * 1000));
    int tick = 0;
    for (auto at = start; at < end; at += std::chrono::milliseconds(3000), ++tick) {
        std::this_thread::sleep_until(at);
        if (voice)
            sound.play("YETMIS");
        // A new pitch every tick, as a dish being turned gives.
        if (toneOn)
            sound.setTone(200.0 * std::pow(10.0, double((tick * 7) % 100) / 100.0));
        std::this_thread::sleep_until(std::min(end, at + std::chrono::milliseconds(1500)));
        if (std::chrono::steady_clock::now() >= end)
            break;
        if (voice)
            sound.play("IKI");
    }
    std::this_thread::sleep_until(end);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuBefore;
    const QList<ThreadStats> after = threadStats();

    std::printf("mode %s, %.1f s: process CPU %.3f s = %.2f %% of one core, tone underruns %llu\n", mode.c_str(),
                elapsed, cpu, 100.0 * cpu / elapsed, static_cast<unsigned long long>(sound.underruns()));
    const double tick_ = double(sysconf(_SC_CLK_TCK));
    for (const ThreadStats &a : after) {
        ThreadStats b;
        for (const ThreadStats &x : before)
            if (x.tid == a.tid)
                b = x;
        std::printf("  thread %s %-16s CPU %6.2f %%  wakeups %lld (%.1f/s), preempted %lld\n", qPrintable(a.tid),
                    qPrintable(a.name), 100.0 * double(a.ticks - b.ticks) / tick_ / elapsed, a.voluntary - b.voluntary,
                    double(a.voluntary - b.voluntary) / elapsed, a.involuntary - b.involuntary);
    }
    return 0;
}
