#pragma once

class QGuiApplication;

// The app in its user's language: the first of the desktop's languages (LANGUAGE, LC_MESSAGES,
// LANG) that the app is translated into, else English. A translator's own .qm files, in the
// folder named by VARNOK_TRANSLATIONS_DIR, come before the built-in ones, so a translation can
// be seen in the running app with lrelease alone, without a build. Right-to-left languages
// turn the layout round.
void useTranslations(QGuiApplication &app);
