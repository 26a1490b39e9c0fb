#pragma once

#include <QString>

// Puts a one-time code on the system clipboard, marked as secret so that clipboard managers
// keep it out of their history.
void copySecretText(const QString &text);
