// How fast the map handler copies a large file, next to the system's own tools
// doing the same work: `cp` followed by `sync FILE`, and `dd ... conv=fsync`.
// Every candidate ends with the copy flushed to disk, as copyMap does. A few
// hand-written loops show what the chunk size is worth: the old program's
// 1024-byte blocks as system calls, the same blocks through a stdio buffer,
// and the chunk copyMap uses.
//
//   bench_copy [rounds] [MiB]      (defaults: 5 rounds, 64 MiB)

#include "maps/mapcopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

struct Candidate {
    const char* name;
    std::function<bool(const QString& source, const QString& targetDir)> run;
    std::vector<double> ms;
};

bool runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// read(2)/write(2) in chunks of `chunk` bytes, then fsync.
bool syscallLoop(const QString& source, const QString& target, std::size_t chunk)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(target).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    std::vector<char> buffer(chunk);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), chunk);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = ::write(out, buffer.data(), std::size_t(n)) == n;
    }
    ok = ok && ::fsync(out) == 0;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    return ok;
}

// 1024-byte fread/fwrite through a stdio buffer of `buffered` bytes, then fsync.
bool stdioLoop(const QString& source, const QString& target, std::size_t buffered)
{
    std::unique_ptr<std::FILE, decltype(&std::fclose)> in(
        std::fopen(QFile::encodeName(source).constData(), "rb"), &std::fclose);
    std::unique_ptr<std::FILE, decltype(&std::fclose)> out(
        std::fopen(QFile::encodeName(target).constData(), "wbx"), &std::fclose);
    if (!in || !out)
        return false;
    std::vector<char> inBuffer(buffered), outBuffer(buffered);
    std::setvbuf(in.get(), inBuffer.data(), _IOFBF, buffered);
    std::setvbuf(out.get(), outBuffer.data(), _IOFBF, buffered);
    char block[1024];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, in.get())) > 0) {
        if (std::fwrite(block, 1, n, out.get()) != n)
            return false;
    }
    const bool ok =
        !std::ferror(in.get()) && std::fflush(out.get()) == 0 && ::fsync(::fileno(out.get())) == 0;
    return std::fclose(out.release()) == 0 && ok;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = args.size() > 1 ? args.at(1).toInt() : 5;
    const int mebibytes = args.size() > 2 ? args.at(2).toInt() : 64;
    if (rounds < 1 || mebibytes < 1) {
        std::fprintf(stderr, "usage: bench_copy [rounds] [MiB]\n");
        return 2;
    }

    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString sourceDir = work.filePath(QStringLiteral("source"));
    const QString targetDir = work.filePath(QStringLiteral("target"));
    QDir().mkpath(sourceDir);
    QDir().mkpath(targetDir);
    const QString name = QStringLiteral("big.map");
    const QString source = sourceDir + QLatin1Char('/') + name;
    const QString target = targetDir + QLatin1Char('/') + name;
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(42);
        for (int i = 0; i < mebibytes; ++i) {
            generator.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            f.write(chunk);
        }
    }
    runTool(QStringLiteral("sync"), {source});

    std::vector<Candidate> candidates;
    candidates.push_back({"copyMap",
                          [&](const QString&, const QString& dir) {
                              platform::ListedDirectory from, to;
                              if (platform::holdDirectory(sourceDir, from) ||
                                  platform::holdDirectory(dir, to))
                                  return false;
                              return maps::copyMap(name, from, to).result ==
                                     maps::CopyOutcome::Copied;
                          },
                          {}});
    candidates.push_back({"cp + sync FILE",
                          [&](const QString& src, const QString&) {
                              return runTool(QStringLiteral("cp"), {src, target}) &&
                                     runTool(QStringLiteral("sync"), {target});
                          },
                          {}});
    candidates.push_back({"dd bs=1M conv=fsync",
                          [&](const QString& src, const QString&) {
                              return runTool(QStringLiteral("dd"),
                                             {"if=" + src, "of=" + target, QStringLiteral("bs=1M"),
                                              QStringLiteral("conv=fsync"),
                                              QStringLiteral("status=none")});
                          },
                          {}});
    candidates.push_back(
        {"read/write 1 KiB",
         [&](const QString& src, const QString&) { return syscallLoop(src, target, 1024); },
         {}});
    candidates.push_back(
        {"stdio 1 KiB, 128 KiB buffer",
         [&](const QString& src, const QString&) { return stdioLoop(src, target, 128 * 1024); },
         {}});
    candidates.push_back(
        {"read/write 128 KiB",
         [&](const QString& src, const QString&) { return syscallLoop(src, target, 128 * 1024); },
         {}});

    std::printf("copy of %d MiB, flushed to disk, %d rounds (median ms)\n", mebibytes, rounds);
    for (int round = 0; round < rounds; ++round) {
        // Rotate the order so that no candidate always runs first or last.
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            Candidate& c = candidates[(k + std::size_t(round)) % candidates.size()];
            QFile::remove(target);
            runTool(QStringLiteral("sync"), {targetDir});
            QElapsedTimer timer;
            timer.start();
            const bool ok = c.run(source, targetDir);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (!ok || QFileInfo(target).size() != qint64(mebibytes) * 1024 * 1024) {
                std::fprintf(stderr, "%s failed\n", c.name);
                return 1;
            }
            c.ms.push_back(ms);
        }
    }
    QFile::remove(target);

    const double reference = median(candidates[2].ms);
    const double cpReference = median(candidates[1].ms);
    std::printf("%-30s %10s %10s %12s %12s\n", "candidate", "median", "min", "vs dd", "vs cp+sync");
    for (const Candidate& c : candidates) {
        const double m = median(c.ms);
        std::printf("%-30s %10.1f %10.1f %12.2f %12.2f\n", c.name, m,
                    *std::min_element(c.ms.begin(), c.ms.end()), m / reference, m / cpReference);
    }
    std::printf("ratio copyMap / dd conv=fsync: %.2f\n", median(candidates[0].ms) / reference);
    std::printf("ratio copyMap / cp + sync: %.2f\n", median(candidates[0].ms) / cpReference);
    return 0;
}
