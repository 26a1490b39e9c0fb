#include "keyring_control.h"

#include <QFile>
#include <QProcess>

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <csignal>
#include <sys/types.h>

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

// KeePassXC takes a few seconds to start, and a dialog may take as long to show.
constexpr int ScriptTimeout = 30000;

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

// A fresh proxy each time, on a context of its own: the keyring daemon restarts between
// calls, and the cached default proxy would keep talking to the old one.
class Session {
public:
    Session()
        : context_(g_main_context_new())
    {
        g_main_context_push_thread_default(context_);
        service_ = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                            SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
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

    // Unlocked items of our schema, with their secrets; no prompt is ever shown.
    GList *search(const QString &service)
    {
        GHashTable *attributes =
            service.isNull() ? secret_attributes_build(schema(), nullptr)
                             : secret_attributes_build(schema(), "service",
                                                       service.toUtf8().constData(), nullptr);
        GList *items = service_ == nullptr
                           ? nullptr
                           : secret_service_search_sync(
                                 service_, schema(), attributes,
                                 SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                 nullptr, nullptr);
        g_hash_table_unref(attributes);
        return items;
    }

private:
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
    GList *items = session.search({});
    bool ok = session.service() != nullptr;
    for (GList *i = items; i != nullptr; i = i->next)
        ok = secret_item_delete_sync(SECRET_ITEM(i->data), nullptr, nullptr) && ok;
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

bool write(const QString &service, const QByteArray &data)
{
    Session session;
    if (session.service() == nullptr)
        return false;
    GHashTable *attributes =
        secret_attributes_build(schema(), "service", service.toUtf8().constData(), nullptr);
    SecretValue *value = secret_value_new(data.constData(), data.size(), "text/plain");
    const bool ok = secret_service_store_sync(session.service(), schema(), attributes,
                                              SECRET_COLLECTION_DEFAULT, "planted by a test", value,
                                              nullptr, nullptr);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    return ok;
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
