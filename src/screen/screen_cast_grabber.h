#pragma once

#include "screen_grabber.h"
#include "screen_stream.h"

#include <QDBusConnection>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class PortalRequest;

// Pictures of the screen from the desktop portal's screen cast: one session while pictures are
// wanted, whose PipeWire stream gives a frame whenever one is asked for, unseen by the user.
// The desktop may ask the user which screen to share; the token it returns for that choice is
// kept so that the next scan opens without asking. Where the portal has no screen cast, or the
// user or the desktop refuses one, every request goes to a fallback (the portal's screenshot)
// for good.
class ScreenCastGrabber : public ScreenGrabber {
    Q_OBJECT

public:
    // Where the desktop's restore token is kept between scans.
    struct Tokens {
        std::function<QString()> load;
        std::function<void(const QString &token)> save;
    };

    explicit ScreenCastGrabber(Fallback fallback,
                               QDBusConnection bus = QDBusConnection::sessionBus(),
                               Tokens tokens = settingsTokens(), QObject *parent = nullptr);
    ~ScreenCastGrabber() override;

    void grab() override;
    bool continuous() const override;
    bool asking() const override;
    void release() override;
    bool usesFallback() const { return bool(fallbackGrabber_); }
    // How long each answer of the portal, and the stream's first frame, may take. For tests.
    void setAnswerTimeout(int milliseconds);

    // The token in the app's settings file: it is no secret (the desktop honours it only for
    // this app), and the keyring would add an unlock prompt to a scan.
    static Tokens settingsTokens();
    // The first stream's PipeWire node in a Start answer's "streams" (a(ua{sv})).
    static std::optional<quint32> firstStreamNode(const QVariant &streams);

private:
    enum class Step { Idle, Checking, Creating, Selecting, Starting, Opening, Streaming };

    void open();
    void checked(const QVariantMap &properties);
    void created(uint response, const QVariantMap &results);
    void selected(uint response);
    void started(uint response, const QVariantMap &results);
    void connected(int fd, quint32 node);
    void arrived(const QImage &picture);
    template <typename Answer>
    void ask(const QString &method, const QVariantList &arguments, const QVariantMap &options,
             Answer answer);
    // The portal said no, or has no screen cast: the fallback takes over.
    void refused();
    // The portal or the stream misbehaved: the screen cannot be read this way.
    void broken();
    void closeSession();
    void dropRequest();
    void setStep(Step step);

    Fallback makeFallback_;
    QDBusConnection bus_;
    Tokens tokens_;
    Step step_ = Step::Idle;
    bool wanted_ = false;
    int answerTimeout_;
    uint version_ = 0;
    uint cursorModes_ = 0;
    QString session_;
    QPointer<PortalRequest> request_;
    std::unique_ptr<ScreenStream> stream_;
    // A stream that never gives a frame is as good as none.
    QTimer firstFrame_;
    // Bumped by release(): answers to an older session are dropped.
    quint64 generation_ = 0;
    std::unique_ptr<ScreenGrabber> fallbackGrabber_;
};
