/*
 * Holds the payload alphabets and decodes hex digits with them: the bits are cut into codes of
 * fixed width, and each code picks one character or none.
 */
#include "texttranslationtables.h"

#include <QString>

#include "mainwindow.h"

namespace {

QByteArray printableRange(char first, char last) {
  QByteArray range;
  // last must stay below the largest char value, or c could never pass it; the highest used here
  // is the tilde, 126.
  for (char c = first; c <= last; ++c) range += c;
  return range;
}

}  // namespace

const QByteArray TextTranslationTables[3] = {
    QByteArray(" abcdefghijklmnopqrstuvwxyz.,@&"),
    QByteArray(" ") + printableRange('!', '/') + printableRange('0', '9') + ":;?@" + "[\\]^_" +
        printableRange('a', 'z') + "|~",
    printableRange(' ', '~'),
};

// table is used as an index without a check, so it must be 0, 1 or 2.
QString MainWindow::decodeHEXToText(const QString& hex, int table) {
  const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
  const QByteArray& alphabet = TextTranslationTables[table];
  // Hex 40 in table 0 starts with the bits 01000; the second bit gives code 2, the letter a, and
  // the three bits left over are dropped.
  const int width = table + 5;
  const int bits = 8 * static_cast<int>(bytes.size());
  QString text;
  // Bytes most significant bit first; within a symbol the first bit is the least significant.
  for (int start = 0; start + width <= bits; start += width) {
    int code = 0;
    for (int m = 0; m < width; ++m) {
      const int i = start + m;
      const int bit = (static_cast<unsigned char>(bytes[i / 8]) >> (7 - i % 8)) & 1;
      code |= bit << m;
    }
    // With 5 or 6 bits the largest code, 31 or 63, equals the alphabet's size, so just the 7 bit
    // codes 96 to 127 end here.
    if (code > alphabet.size()) return QString();  // not a text of this alphabet
    if (code > 0) text += QLatin1Char(alphabet[code - 1]);
  }
  return text;
}
