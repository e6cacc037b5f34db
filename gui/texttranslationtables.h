// The three text alphabets of payloads: code c (1 to the alphabet's size) stands for the
// alphabet's character number c, code 0 for no character.
#pragma once

#include <QByteArray>

// 0: 5 bits, 31 characters; 1: 6 bits, 63 characters; 2: 7 bits, the 95 printable ASCII characters.
extern const QByteArray TextTranslationTables[3];
