// The practical-test and dashboard endpoints of ApiClient.
#include "data/api_client.h"
#include "data/upload_file.h"

#include <QFileInfo>
#include <QHttpMultiPart>

#include <memory>

namespace zp {

// Only a given post narrows the dashboard; with none, "post_id" is not sent at all, which is not
// the same as sending 0.
QCoro::Task<Dashboard> ApiClient::dashboard(std::optional<qint64> postId)
{
    Request request = Request::call("GET", QStringLiteral("/me/dashboard"));
    if (postId) {
        request.query.addQueryItem(QStringLiteral("post_id"), QString::number(*postId));
    }
    return fetchRecord<Dashboard>(std::move(request));
}

// The set goes in the query and not in the path, unlike the calls for one attempt below.
QCoro::Task<QList<PracticalAttempt>> ApiClient::attempts(qint64 setId)
{
    Request request = Request::call("GET", QStringLiteral("/me/attempts"));
    request.query.addQueryItem(QStringLiteral("set_id"), QString::number(setId));
    // This list has its own cap of 50 and does not follow kHistoryLimit.
    limitTo(request, 50);
    return fetchRecord<QList<PracticalAttempt>>(std::move(request));
}

// AttemptTracker calls this for each attempt it polls, so the record's status is what tells it
// whether to ask again.
QCoro::Task<PracticalAttempt> ApiClient::attempt(qint64 id)
{
    Request request = Request::call("GET", QStringLiteral("/practical-attempts/%1").arg(id));
    return fetchRecord<PracticalAttempt>(std::move(request));
}

// The POST carries no body: the id in the path says it all. The answer is the attempt itself, in
// the same shape that attempt() gives.
QCoro::Task<PracticalAttempt> ApiClient::reEvaluate(qint64 id)
{
    Request request =
        Request::call("POST", QStringLiteral("/practical-attempts/%1/re-evaluate").arg(id));
    return fetchRecord<PracticalAttempt>(std::move(request));
}

// Builds a multipart form of two text fields and the recording, then awaits the upload. The
// arguments are taken by value because the coroutine's frame must keep them across the wait.
QCoro::Task<PracticalAttempt> ApiClient::evaluatePractical(qint64 setId, qint64 timeTakenSeconds,
                                                           QString recordingPath,
                                                           UploadProgress progress)
{
    // The form is owned here until release() below, so the throw for an unreadable file still
    // frees it.
    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    // Appends one text part. The name is put between quotes as it is, so it must hold no quote or
    // line break of its own; the two names used here are literals.
    const auto field = [&form](const char *name, const QByteArray &value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray(QByteArray("form-data; name=\"") + name + '"'));
        part.setBody(value);
        form->append(part);
    };
    field("set_id", QByteArray::number(setId));
    field("time_taken_seconds", QByteArray::number(timeTakenSeconds));

    // The recording is streamed from disk: a long exam makes a file far too big to hold.
    auto *file = new UploadFile(recordingPath, form.get());
    // Opened before any request is made: a missing or locked file ends the task with
    // LocalFileError and nothing is sent.
    if (!file->open(QIODevice::ReadOnly)) {
        throw LocalFileError("cannot read " + recordingPath.toStdString() + ": " +
                             file->errorString().toStdString());
    }
    QByteArray fileName = QFileInfo(recordingPath).fileName().toUtf8();
    // A raw quote would end the filename parameter early and a line break would end the header. A
    // file named my "exam".mp4 goes out as my %22exam%22.mp4.
    fileName.replace('"', "%22").replace('\r', "").replace('\n', "");
    QHttpPart recording;
    recording.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QByteArray("form-data; name=\"file\"; filename=\"" + fileName + '"'));
    recording.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("video/mp4"));
    // The part only borrows the device and reads it while sending, so the file must stay alive and
    // open until the upload is over.
    recording.setBodyDevice(file);
    form->append(recording);

    Request request = Request::call("POST", QStringLiteral("/evaluate-practical"));
    // A recording takes far longer to send than a plain call, hence the separate upload limits.
    request.timeouts = m_timeouts.upload;
    Exchange upload;
    // From here the exchange carries the form, and this function no longer frees it. Nothing may
    // be appended through the old pointer afterwards.
    upload.form = form.release();
    upload.uploadProgress = std::move(progress);
    // A coroutine, so an unreadable recording fails the task rather than the call.
    co_return co_await fetchRecord<PracticalAttempt>(std::move(request), std::move(upload));
}

// One set by its id, with the id as the last path segment: 7 gives "/sets/7".
QCoro::Task<SetDetail> ApiClient::setDetail(qint64 id)
{
    Request request = Request::call("GET", QStringLiteral("/sets/%1").arg(id));
    return fetchRecord<SetDetail>(std::move(request));
}

// Hands the answer to download(), which is given the target path, instead of reading it as a
// record.
QCoro::Task<void> ApiClient::downloadAsset(qint64 setId, qint64 assetId, QString targetPath,
                                           DownloadProgress progress,
                                           std::optional<qint64> sizeBytes)
{
    // The first arg() fills %1 and the second %2, so their order matters: set 7 and asset 12 give
    // "/sets/7/assets/12".
    Request request =
        Request::call("GET", QStringLiteral("/sets/%1/assets/%2").arg(setId).arg(assetId));
    request.timeouts = m_timeouts.assetDownload;
    // A size of 0 is what a backend writes when it does not know the size.
    if (sizeBytes && *sizeBytes > 0) {
        // Set only for a size above 0, so an unknown size sets no expectation. wholeSize goes with
        // it here, while downloadInstaller sets expectedBytes alone.
        request.expectedBytes = sizeBytes;
        request.wholeSize = true;
    }
    return download(std::move(request), std::move(targetPath), std::move(progress));
}

} // namespace zp
