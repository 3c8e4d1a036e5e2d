#include "ui/Archivesession.h"

#include <QThread>
#include <exception>

#include "archive/Pakpaths.h"

TArchiveSession::TArchiveSession(QObject* parent)
    : QObject(parent), current(std::make_shared<const TArchiveSnapshot>()) {
    qRegisterMetaType<ArchiveSnapshot>("ArchiveSnapshot");
}

TArchiveSession::~TArchiveSession() {
    if (!thread) return;
    thread->wait();
    delete thread;
}

bool TArchiveSession::Open(const std::string& path) {
    if (thread) return false;
    openingPath = path;
    failure = {};
    auto made = std::make_shared<TArchiveSnapshot>();
    reading = made;
    thread = QThread::create([made, path, hook = openHook, &failure = failure, pool = &buffers] {
        // Nothing thrown leaves the thread: a failure is its reason, shown like any other.
        try {
            if (hook) hook();
            if (!made->archive.Open(path, pool)) {
                failure = made->archive.GetLastFailure();
                return;
            }
            made->index.Build(made->archive, pool);
            made->nodes = twVX9::BuildFolderTree(made->index, &made->foldersLeftOut);
            const twVX9::EntryTotals totals = twVX9::TotalsOf(made->archive);
            made->files = totals.files;
            made->bytes = totals.bytes;
        } catch (const std::bad_alloc&) {
            failure = twFailures::Failure(twFailures::JobCode::NoMemory);
        } catch (const std::exception& error) {
            failure = twFailures::Account(twFailures::AccountCode::Exception, error.what());
        } catch (...) {
            failure = twFailures::Failure(twFailures::OpenCode::CannotOpen, path);
        }
        if (failure) made->archive.Close();
    });
    // Queued: the thread has returned when OpenEnded runs.
    connect(thread, &QThread::finished, this, &TArchiveSession::OpenEnded, Qt::QueuedConnection);
    thread->start();
    emit OpeningStarted(path);
    return true;
}

void TArchiveSession::OpenEnded() {
    if (!thread) return;
    thread->wait();
    delete thread;
    thread = nullptr;
    const std::shared_ptr<TArchiveSnapshot> made = std::move(reading);
    const std::string path = std::move(openingPath);
    openingPath.clear();
    if (failure || !made->archive.IsOpen()) {
        emit OpenFailed(path, failure);
        return;
    }
    made->serial = ++serial;
    current = made;
    emit Opened(current);
}

void TArchiveSession::Close() {
    auto closed = std::make_shared<TArchiveSnapshot>();
    closed->serial = ++serial;
    current = closed;
    emit Closed();
}
