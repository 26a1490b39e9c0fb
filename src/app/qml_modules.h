#pragma once

class QQmlEngine;

// The app's own QML modules (Varnok.Scanner, Varnok.Screens, Varnok.Style) are linked in, not
// installed: this makes `engine` find them. The app, the tests and the screenshot tool all
// start their engines through here.
void useAppQmlModules(QQmlEngine &engine);
