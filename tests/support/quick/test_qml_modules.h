#pragma once

class QQmlEngine;

// The app's QML modules and the tests' own (VarnokTest.Cases), linked in: this makes `engine`
// find them all.
void useTestQmlModules(QQmlEngine &engine);
