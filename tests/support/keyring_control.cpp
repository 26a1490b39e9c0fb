#include "keyring_control.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/types.h>
#include <thread>

namespace KeyringControl {
namespace {

// Defined here again rather than shared with the store, so a wrong name there shows up.
const SecretSchema *schema()
{
    static const SecretSchema s = [] {
        SecretSchema v{};
        v.name = "varnok.authenticator";
        v.flags = SECRET_SCHEMA_NONE;
        v.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return v;
    }();
    return &s;
}

QString keyringDir()
{
    return qEnvironmentVariable("VARNOK_KEYRING_DIR");
}

// Forwarded output: nothing fills a pipe while this thread is blocked in a store call.
std::unique_ptr<QProcess> startScript(const QString &command)
{
    const QString script = qEnvironmentVariable("VARNOK_KEYRING_SCRIPT");
    if (script.isEmpty() || keyringDir().isEmpty())
        return {};
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(script, {command, keyringDir()});
    return process;
}

// Each script bounds its own waits (a restart, a dialog) to about 30 s; this only catches a
// script that hangs anyway.
constexpr int ScriptTimeout = 60000;

bool succeeded(QProcess *process)
{
    return process != nullptr && process->waitForFinished(ScriptTimeout) &&
           process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

bool runScript(const QString &command)
{
    const auto process = startScript(command);
    return succeeded(process.get());
}

bool signalService(int signal)
{
    const QString name = provider() == QLatin1String("keepassxc") ? QStringLiteral("keepassxc")
                                                                  : QStringLiteral("keyring");
    QFile file(keyringDir() + QLatin1Char('/') + name + QStringLiteral(".pid"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const pid_t pid = file.readAll().trimmed().toInt(&ok);
    return ok && pid > 0 && ::kill(pid, signal) == 0;
}

// Cancels every call of a session that is still running after the limit, so that a test
// fails with a reason instead of waiting for Qt Test's watchdog: a service that stopped
// answering, or a prompt that nobody will answer.
class Deadline {
public:
    explicit Deadline(std::chrono::seconds limit)
        : cancellable_(g_cancellable_new())
        , watch_([this, limit](std::stop_token stop) {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, stop, limit, [] { return false; });
            if (!stop.stop_requested())
                g_cancellable_cancel(cancellable_);
        })
    {
    }
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;
    ~Deadline()
    {
        watch_.request_stop();
        watch_.join();
        g_object_unref(cancellable_);
    }
    GCancellable *cancellable() const { return cancellable_; }

private:
    GCancellable *cancellable_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread watch_;
};

// Long enough for KeePassXC on a loaded machine, well short of Qt Test's 300 s.
constexpr std::chrono::seconds SessionLimit{30};

// A fresh proxy each time, on a context of its own: the keyring daemon restarts between
// calls, and the cached default proxy would keep talking to the old one.
class Session {
public:
    Session()
        : deadline_(SessionLimit)
        , context_(g_main_context_new())
    {
        g_main_context_push_thread_default(context_);
        GError *error = nullptr;
        service_ = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                            SECRET_SERVICE_OPEN_SESSION, cancellable(), &error);
        report("cannot open a session with the Secret Service", error);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session()
    {
        g_clear_object(&service_);
        // GDBus frees what the proxy's signal subscriptions held from idle callbacks here.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    SecretService *service() const { return service_; }
    GCancellable *cancellable() const { return deadline_.cancellable(); }

    // Says why a call failed, in the test's output. Frees the error.
    static void report(const char *what, GError *error)
    {
        if (error == nullptr)
            return;
        qWarning("KeyringControl: %s: %s", what, error->message);
        g_error_free(error);
    }

    // Planting and clearing must never show the provider's prompt: nobody is there to answer
    // it. A default collection that is locked or missing is a fixture left in the wrong state.
    bool defaultUnlocked()
    {
        if (service_ == nullptr)
            return false;
        GError *error = nullptr;
        SecretCollection *collection = secret_collection_for_alias_sync(
            service_, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable(), &error);
        report("cannot read the default collection", error);
        const bool unlocked = collection != nullptr && !secret_collection_get_locked(collection);
        if (collection == nullptr)
            qWarning("KeyringControl: the Secret Service has no default collection");
        else if (!unlocked)
            qWarning("KeyringControl: the default collection is locked");
        g_clear_object(&collection);
        return unlocked;
    }

    // Unlocked items of our schema, with their secrets; no prompt is ever shown.
    GList *search(const QString &service)
    {
        GHashTable *attributes =
            service.isNull() ? secret_attributes_build(schema(), nullptr)
                             : secret_attributes_build(schema(), "service",
                                                       service.toUtf8().constData(), nullptr);
        GError *error = nullptr;
        GList *items = service_ == nullptr
                           ? nullptr
                           : secret_service_search_sync(
                                 service_, schema(), attributes,
                                 SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                 cancellable(), &error);
        report("search failed", error);
        g_hash_table_unref(attributes);
        return items;
    }

private:
    Deadline deadline_;
    GMainContext *context_;
    SecretService *service_ = nullptr;
};

} // namespace

Background::Background(const QString &command)
    : process_(startScript(command))
{
}

Background::Background(Background &&) noexcept = default;
Background &Background::operator=(Background &&) noexcept = default;

Background::~Background()
{
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished();
    }
}

bool Background::finish()
{
    return succeeded(process_.get());
}

QString provider()
{
    return qEnvironmentVariable("VARNOK_PROVIDER");
}

bool available()
{
    return !keyringDir().isEmpty() && !qEnvironmentVariableIsEmpty("VARNOK_KEYRING_SCRIPT") &&
           Session().service() != nullptr;
}

bool lock()
{
    return runScript(QStringLiteral("lock"));
}

bool unlock()
{
    return runScript(QStringLiteral("unlock"));
}

bool promptShowing()
{
    return runScript(QStringLiteral("prompt-showing"));
}

Background answerPrompt()
{
    return Background(QStringLiteral("answer-prompt"));
}

Background dismissPrompt()
{
    return Background(QStringLiteral("dismiss-prompt"));
}

bool closeDatabase()
{
    return runScript(QStringLiteral("close-database"));
}

bool stopService()
{
    return runScript(QStringLiteral("stop-secrets"));
}

bool pauseService()
{
    return signalService(SIGSTOP);
}

bool resumeService()
{
    return signalService(SIGCONT);
}

bool clearAll()
{
    Session session;
    // A locked collection hides its items from KeePassXC's search: "none left" would be false.
    if (!session.defaultUnlocked())
        return false;
    GList *items = session.search({});
    bool ok = true;
    for (GList *i = items; i != nullptr; i = i->next) {
        GError *error = nullptr;
        ok = secret_item_delete_sync(SECRET_ITEM(i->data), session.cancellable(), &error) && ok;
        Session::report("cannot delete an item", error);
    }
    g_list_free_full(items, g_object_unref);
    return ok && services().isEmpty();
}

std::optional<QByteArray> read(const QString &service)
{
    Session session;
    GList *items = session.search(service);
    std::optional<QByteArray> data;
    // More than one item for a service is a fault of its own: report nothing.
    if (items != nullptr && items->next == nullptr) {
        if (SecretValue *value = secret_item_get_secret(SECRET_ITEM(items->data))) {
            gsize length = 0;
            const gchar *bytes = secret_value_get(value, &length);
            data = QByteArray(bytes, qsizetype(length));
            secret_value_unref(value);
        }
    }
    g_list_free_full(items, g_object_unref);
    return data;
}

namespace {

// KeePassXC answers a store before it has saved its database, and a lock or a restart in
// that moment loses the item (seen about one run in six): a write is done once the file is.
bool waitForSave(const QDateTime &before)
{
    const QString database = keyringDir() + QStringLiteral("/db.kdbx");
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(database).lastModified() == before) {
        if (waited.elapsed() > 10'000) {
            qWarning("KeyringControl: KeePassXC did not save its database within 10 s");
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

} // namespace

bool write(const QString &service, const QByteArray &data)
{
    Session session;
    if (!session.defaultUnlocked())
        return false;
    const bool keepass = provider() == QLatin1String("keepassxc");
    const QDateTime saved =
        keepass ? QFileInfo(keyringDir() + QStringLiteral("/db.kdbx")).lastModified() : QDateTime();
    GHashTable *attributes =
        secret_attributes_build(schema(), "service", service.toUtf8().constData(), nullptr);
    // As earlier versions of the app stored the list: as text.
    SecretValue *value = secret_value_new(data.constData(), data.size(), "text/plain");
    GError *error = nullptr;
    const bool ok = secret_service_store_sync(session.service(), schema(), attributes,
                                              SECRET_COLLECTION_DEFAULT, "planted by a test", value,
                                              session.cancellable(), &error);
    Session::report("cannot store an item", error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    return ok && (!keepass || waitForSave(saved));
}

QStringList services()
{
    Session session;
    GList *items = session.search({});
    QStringList names;
    for (GList *i = items; i != nullptr; i = i->next) {
        GHashTable *attributes = secret_item_get_attributes(SECRET_ITEM(i->data));
        names.append(QString::fromUtf8(
            static_cast<const char *>(g_hash_table_lookup(attributes, "service"))));
        g_hash_table_unref(attributes);
    }
    g_list_free_full(items, g_object_unref);
    names.sort();
    return names;
}

} // namespace KeyringControl
