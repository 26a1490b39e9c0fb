/*
 * Installs the first translation that loads for the current locale; if none does, the source
 * strings stay.
 */
#include "translations.h"

#include <QGuiApplication>
#include <QLocale>
#include <QTranslator>

namespace {

// Qt turns the application's layout round when a translation says "RTL" here.
[[maybe_unused]] const char *const LayoutDirection =
    QT_TRANSLATE_NOOP("QGuiApplication", "QT_LAYOUT_DIRECTION");

} // namespace

void useTranslations(QGuiApplication &app)
{
    const QLocale locale;
    const QString name = QStringLiteral("varnok-authenticator");
    // Installing does not take ownership: the application, as parent, keeps the translator alive.
    auto *translator = new QTranslator(&app);
    const QString folder = qEnvironmentVariable("VARNOK_TRANSLATIONS_DIR");
    // For de_AT, varnok-authenticator_de_AT is tried before varnok-authenticator_de; a folder with
    // no match falls through to the resources.
    if ((!folder.isEmpty() && translator->load(locale, name, QStringLiteral("_"), folder)) ||
        translator->load(locale, name, QStringLiteral("_"), QStringLiteral(":/i18n")))
        QGuiApplication::installTranslator(translator);
    else
        delete translator;
}
