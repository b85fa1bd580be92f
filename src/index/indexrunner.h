#pragma once

#include "index/indexer.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>

class QThread;

// Runs the index's update on a thread of its own, with its own connection to
// the index file: the window that asks only hears of it, through signals
// delivered in its own thread, and never waits for it.
namespace collection {

class IndexRunner : public QObject {
    Q_OBJECT
public:
    explicit IndexRunner(QObject* parent = nullptr);
    // Asks a run to stop and waits for it (between two files).
    ~IndexRunner() override;

    // A run over `roots` with the index in `dataFolder`; while one is going,
    // the next begins when it ends. A run is the quick pass, then (unless a
    // next is waiting) the full pass, which tells only through `committed`.
    void start(const QString& dataFolder, const QStringList& roots);
    bool isRunning() const { return m_thread != nullptr; }
    // Another run begins when this one ends.
    bool isQueued() const { return m_again; }

Q_SIGNALS:
    void progress(qint64 read, qint64 estimate);
    // A batch is in the index.
    void committed();
    // The quick pass is done. `notice`: the index file was set aside, or
    // could not be opened.
    void finished(const collection::IndexSummary& summary, const QString& notice);

private:
    void begin();
    void ended();

    QThread* m_thread = nullptr;
    std::atomic_bool m_stop = false;
    std::atomic_bool m_progressQueued = false;
    std::atomic<qint64> m_read = 0, m_estimate = 0;
    QString m_folder;
    QStringList m_roots;
    std::atomic_bool m_again = false;
};

} // namespace collection
