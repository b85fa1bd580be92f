/*
 * Starts one worker thread per run and brings its results back as calls queued to this object, so
 * signals are emitted in the object's own thread. The worker gets copies of the folder and roots
 * and otherwise shares only atomics with the object. Its last queued call, ended(), frees the
 * thread and begins the next run if one was asked for meanwhile.
 */
#include "index/indexrunner.h"

#include <QThread>

namespace collection {

IndexRunner::IndexRunner(QObject* parent) : QObject(parent) {}

IndexRunner::~IndexRunner()
{
    m_stop = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void IndexRunner::start(const QString& dataFolder, const QStringList& roots)
{
    m_folder = dataFolder;
    m_roots = roots;
    // Requests do not pile up: three calls during a run lead to one more run, with the folder and
    // roots of the last call.
    if (m_thread) {
        m_again = true;
        return;
    }
    begin();
}

void IndexRunner::begin()
{
    m_again = false;
    m_stop = false;
    const QString folder = m_folder;
    const QStringList roots = m_roots;
    m_thread = QThread::create([this, folder, roots] {
        IndexSummary summary;
        MapIndex::Opened opened = MapIndex::open(folder);
        QString notice = opened.error.value_or(opened.notice);
        if (opened.index) {
            IndexCallbacks callbacks;
            callbacks.progress = [this](qint64 read, qint64 estimate) {
                m_read = read;
                m_estimate = estimate;
                // One delivery at a time: the window hears the latest count.
                if (!m_progressQueued.exchange(true))
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            // Cleared before the counts are read, so that a count stored after
                            // this point queues a delivery of its own and is not lost.
                            m_progressQueued = false;
                            Q_EMIT progress(m_read, m_estimate);
                        },
                        Qt::QueuedConnection);
            };
            callbacks.committed = [this] {
                QMetaObject::invokeMethod(this, [this] { Q_EMIT committed(); },
                                          Qt::QueuedConnection);
            };
            summary = updateIndex(*opened.index, roots, callbacks, &m_stop);
            QMetaObject::invokeMethod(
                this, [this, summary, notice] { Q_EMIT finished(summary, notice); },
                Qt::QueuedConnection);
            // Every file's stamp, for the maps written in place that no one
            // has shown since; what it finds comes through `committed`.
            if (!summary.error && !m_stop && !m_again)
                (void)updateIndex(*opened.index, roots, {{}, callbacks.committed}, &m_stop,
                                  Pass::Full);
        } else {
            QMetaObject::invokeMethod(
                this, [this, summary, notice] { Q_EMIT finished(summary, notice); },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(this, [this] { ended(); }, Qt::QueuedConnection);
    });
    m_thread->start(QThread::LowPriority);
}

void IndexRunner::ended()
{
    if (m_thread) {
        // This call was queued from inside the thread, which may still be closing its index; a
        // QThread must have finished before it is deleted.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    if (m_again)
        begin();
}

} // namespace collection
