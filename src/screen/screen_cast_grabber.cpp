/*
 * Walks through the portal's screen cast handshake one asynchronous answer at a time, then takes
 * frames from the resulting stream. grab() starts open(), and control passes through checked(),
 * created(), selected(), started() and connected(), with step_ telling how far it has come. A
 * failure leaves through refused(), which turns to the fallback, or broken(), which reports
 * failed(); both first call release() to tear the session down. generation_ tells answers meant
 * for a torn-down session from current ones.
 */
#include "screen_cast_grabber.h"

#include "portal_request.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QSettings>

#include <fcntl.h>

namespace {

const QString ScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString TokenKey = QStringLiteral("screenCast/restoreToken");
// Monitor and HiddenCursor are bits tested against the masks the portal offers: a mask of 3
// contains bit 1, a mask of 2 does not.
constexpr uint Monitor = 1;
constexpr uint HiddenCursor = 1;
// Remembered until the user revokes it in the desktop's settings.
constexpr uint PersistUntilRevoked = 2;
constexpr uint Done = 0;
constexpr uint Cancelled = 1;
constexpr uint Ended = 2;

} // namespace

ScreenCastGrabber::ScreenCastGrabber(Fallback fallback, QDBusConnection bus, Tokens tokens,
                                     QObject *parent)
    : ScreenGrabber(parent)
    , makeFallback_(std::move(fallback))
    , bus_(std::move(bus))
    , tokens_(std::move(tokens))
    , answerTimeout_(PortalRequest::AnswerTimeout)
{
    firstFrame_.setSingleShot(true);
    firstFrame_.setInterval(answerTimeout_);
    connect(&firstFrame_, &QTimer::timeout, this, &ScreenCastGrabber::broken);
}

ScreenCastGrabber::~ScreenCastGrabber()
{
    release();
}

void ScreenCastGrabber::setAnswerTimeout(int milliseconds)
{
    answerTimeout_ = milliseconds;
    firstFrame_.setInterval(milliseconds);
}

ScreenCastGrabber::Tokens ScreenCastGrabber::settingsTokens()
{
    return {[] { return QSettings().value(TokenKey).toString(); },
            [](const QString &token) { QSettings().setValue(TokenKey, token); }};
}

std::optional<quint32> ScreenCastGrabber::firstStreamNode(const QVariant &streams)
{
    if (!streams.canConvert<QDBusArgument>())
        return std::nullopt;
    const auto argument = streams.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(ua{sv})"))
        return std::nullopt;
    // Read to the end: each level left open keeps a reader of its own, and the message, alive.
    std::optional<quint32> first;
    // Streams with nodes 57 and 61 give 57. An empty array gives nullopt, which started() treats
    // as a broken answer.
    argument.beginArray();
    while (!argument.atEnd()) {
        quint32 node = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> node >> properties;
        argument.endStructure();
        if (!first)
            first = node;
    }
    argument.endArray();
    return first;
}

void ScreenCastGrabber::grab()
{
    if (fallbackGrabber_) {
        fallbackGrabber_->grab();
        return;
    }
    // In the steps between Idle and Streaming the flag is all that is set; connected() reads it
    // and asks for the frame. Several calls before a frame arrives yield one picture.
    wanted_ = true;
    if (step_ == Step::Idle)
        open();
    else if (step_ == Step::Streaming)
        stream_->wantFrame();
}

bool ScreenCastGrabber::continuous() const
{
    return fallbackGrabber_ ? fallbackGrabber_->continuous() : true;
}

// Starting is the one step in which the desktop may have its picker open, so only then is the user
// being asked.
bool ScreenCastGrabber::asking() const
{
    return fallbackGrabber_ ? fallbackGrabber_->asking() : step_ == Step::Starting;
}

void ScreenCastGrabber::release()
{
    if (fallbackGrabber_)
        fallbackGrabber_->release();
    // Calls already sent cannot be taken back, and frames may already be posted. Their callbacks
    // hold the old number: one made under 3 returns at once when it runs under 4.
    ++generation_;
    wanted_ = false;
    firstFrame_.stop();
    dropRequest();
    // The stream goes before the session it reads.
    stream_.reset();
    closeSession();
    // This may emit askingChanged(), so it comes last, when the session and stream are already
    // gone.
    setStep(Step::Idle);
}

// Often called from within the request's own answer: it goes once that has returned.
void ScreenCastGrabber::dropRequest()
{
    if (!request_)
        return;
    // Deletion is deferred, so the request could still emit before it goes; disconnecting keeps
    // that from reaching this grabber.
    request_->disconnect(this);
    request_->deleteLater();
    request_ = nullptr;
}

void ScreenCastGrabber::setStep(Step step)
{
    // asking() is compared before and after, so the signal marks only a real change: Selecting to
    // Starting emits it, Checking to Creating does not.
    const bool wasAsking = asking();
    step_ = step;
    if (asking() != wasAsking)
        emit askingChanged();
}

void ScreenCastGrabber::open()
{
    // Queued so that refused() runs after grab() has returned. Unless a release() comes between,
    // wanted_ is still set and the picture is asked of the fallback.
    if (!screenStreamOpener() || !bus_.isConnected()) {
        QMetaObject::invokeMethod(this, &ScreenCastGrabber::refused, Qt::QueuedConnection);
        return;
    }
    setStep(Step::Checking);
    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalRequest::Service, PortalRequest::DesktopPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    // One round trip shows whether the interface exists and brings its version and both masks.
    call << ScreenCast;
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, answerTimeout_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation = generation_](QDBusPendingCallWatcher *watcher) {
                watcher->deleteLater();
                const QDBusPendingReply<QVariantMap> reply = *watcher;
                if (generation != generation_)
                    return;
                // A portal without the interface has no screen cast to offer.
                if (reply.isError())
                    refused();
                else
                    checked(reply.value());
            });
}

void ScreenCastGrabber::checked(const QVariantMap &properties)
{
    // A property that is absent reads as 0, so a portal that reports no version or no monitor
    // source is refused below.
    version_ = properties.value(QStringLiteral("version")).toUInt();
    cursorModes_ = properties.value(QStringLiteral("AvailableCursorModes")).toUInt();
    const uint sources = properties.value(QStringLiteral("AvailableSourceTypes")).toUInt();
    if (version_ == 0 || (sources & Monitor) == 0) {
        refused();
        return;
    }
    setStep(Step::Creating);
    const QString token = PortalRequest::newToken();
    // Known before the answer, so that a release meanwhile can close it.
    session_ = PortalRequest::handlePath(bus_, QStringLiteral("session"), token);
    ask(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), token}},
        [this](uint response, const QVariantMap &results) { created(response, results); });
}

// Sends one portal request and passes its answer on to `answer`. The request is dropped first,
// since the answer may start the next ask() or release everything. A failed request, timeouts
// included, ends in broken(). No generation check is needed here, because release() disconnects
// the request.
template <typename Answer>
void ScreenCastGrabber::ask(const QString &method, const QVariantList &arguments,
                            const QVariantMap &options, Answer answer)
{
    dropRequest();
    request_ = new PortalRequest(bus_, this);
    connect(request_, &PortalRequest::answered, this,
            [this, answer](uint response, const QVariantMap &results) {
                dropRequest();
                answer(response, results);
            });
    connect(request_, &PortalRequest::failed, this, [this] {
        dropRequest();
        broken();
    });
    request_->start(ScreenCast, method, arguments, options, answerTimeout_);
}

void ScreenCastGrabber::created(uint response, const QVariantMap &results)
{
    // Cancelled and Ended count as a no and lead to the fallback; a code outside the known three
    // counts as a fault and leads to broken().
    if (response == Cancelled || response == Ended) {
        refused();
        return;
    }
    // The handle is accepted both as an object path and as a plain string.
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    const QString path = handle.metaType() == QMetaType::fromType<QDBusObjectPath>()
                             ? handle.value<QDBusObjectPath>().path()
                             : handle.toString();
    // QDBusObjectPath empties itself when given an invalid path, so the test for a leading slash
    // rejects malformed text such as "a b" before it is used in later calls.
    if (response != Done || path.isEmpty() || !QDBusObjectPath(path).path().startsWith(u'/')) {
        broken();
        return;
    }
    // Portals before handle tokens named sessions their own way.
    session_ = path;
    setStep(Step::Selecting);
    QVariantMap options{{QStringLiteral("types"), Monitor}, {QStringLiteral("multiple"), false}};
    // The pointer over the code would only hide part of it.
    if ((cursorModes_ & HiddenCursor) != 0)
        options.insert(QStringLiteral("cursor_mode"), HiddenCursor);
    // With no token stored, or no load function set, restore_token is left out and the selection
    // goes ahead as a first one.
    if (version_ >= 4) {
        options.insert(QStringLiteral("persist_mode"), PersistUntilRevoked);
        if (const QString token = tokens_.load ? tokens_.load() : QString(); !token.isEmpty())
            options.insert(QStringLiteral("restore_token"), token);
    }
    ask(QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(session_))}, options,
        [this](uint response, const QVariantMap &) { selected(response); });
}

void ScreenCastGrabber::selected(uint response)
{
    if (response == Cancelled || response == Ended) {
        refused();
        return;
    }
    if (response != Done) {
        broken();
        return;
    }
    // The desktop may now show its picker: the user is being asked.
    setStep(Step::Starting);
    ask(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(session_)), QString()}, {},
        [this](uint response, const QVariantMap &results) { started(response, results); });
}

void ScreenCastGrabber::started(uint response, const QVariantMap &results)
{
    if (response == Cancelled || response == Ended) {
        refused();
        return;
    }
    const std::optional<quint32> node = firstStreamNode(results.value(QStringLiteral("streams")));
    if (response != Done || !node) {
        broken();
        return;
    }
    // Saved after each successful start, because the desktop may return a new token in place of
    // the one sent. An answer without a token leaves the stored one alone.
    if (const QVariant token = results.value(QStringLiteral("restore_token"));
        token.metaType() == QMetaType::fromType<QString>() && tokens_.save)
        tokens_.save(token.toString());
    setStep(Step::Opening);
    QDBusMessage call =
        QDBusMessage::createMethodCall(PortalRequest::Service, PortalRequest::DesktopPath,
                                       ScreenCast, QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap();
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, answerTimeout_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation = generation_, node = *node](QDBusPendingCallWatcher *watcher) {
                watcher->deleteLater();
                // A reply to a session released meanwhile is dropped, its descriptor with it.
                if (generation != generation_)
                    return;
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
                // Our own copy: the reply closes its descriptor when it goes.
                const int fd = reply.isError() || !reply.value().isValid()
                                   ? -1
                                   : ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
                // An error reply, an invalid descriptor and a failed copy all arrive here as -1.
                // The copy is close-on-exec, so programs this process launches do not inherit it.
                if (fd < 0)
                    broken();
                else
                    connected(fd, node);
            });
}

void ScreenCastGrabber::connected(int fd, quint32 node)
{
    // Handlers run on the stream's thread; what they post here is dropped if this grabber goes
    // first, and the stream is always torn down before it does.
    const quint64 generation = generation_;
    ScreenStream::Handlers handlers;
    handlers.frame = [this, generation](QImage picture) {
        // The generation is compared when the posted call runs, not when the frame is made, since
        // release() can come between the two. The picture is moved along so that it outlives the
        // handler.
        QMetaObject::invokeMethod(
            this,
            [this, generation, picture = std::move(picture)] {
                if (generation == generation_)
                    arrived(picture);
            },
            Qt::QueuedConnection);
    };
    handlers.failed = [this, generation] {
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == generation_)
                    broken();
            },
            Qt::QueuedConnection);
    };
    stream_ = screenStreamOpener()(fd, node, std::move(handlers));
    if (!stream_) {
        broken();
        return;
    }
    setStep(Step::Streaming);
    // The limit covers only the first frame: arrived() stops the timer, and later requests do not
    // start it again.
    firstFrame_.start();
    if (wanted_)
        stream_->wantFrame();
}

void ScreenCastGrabber::arrived(const QImage &picture)
{
    firstFrame_.stop();
    // A frame nobody asked for is dropped, though it has already shown that the stream works. The
    // flag is cleared before the signal, so a grab() made from a grabbed() slot is kept for the
    // next frame.
    if (!std::exchange(wanted_, false))
        return;
    emit grabbed(picture);
}

void ScreenCastGrabber::refused()
{
    // Read before release(), which clears it; otherwise the picture being waited for would never
    // be asked of the fallback.
    const bool wanted = wanted_;
    release();
    if (handOver(makeFallback_, fallbackGrabber_) && wanted)
        fallbackGrabber_->grab();
}

void ScreenCastGrabber::broken()
{
    // Released first, so a failed() slot that calls grab() finds Idle and opens a new session.
    release();
    emit failed();
}

void ScreenCastGrabber::closeSession()
{
    if (session_.isEmpty())
        return;
    // send() does not wait for a reply, so neither release() nor the destructor is held up by the
    // portal.
    bus_.send(QDBusMessage::createMethodCall(PortalRequest::Service, session_,
                                             QStringLiteral("org.freedesktop.portal.Session"),
                                             QStringLiteral("Close")));
    session_.clear();
}
