// The whole road through the real window with the real console programs next to snvl_gui:
// embed a payload into generated audio on the Encoder tab, find it again on the Decoder tab.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "appglobals.h"
#include "decoderwidget.h"
#include "encoderwidget.h"
#include "gui_test_support.h"
#include "mainwindow.h"

class GuiEndToEnd : public QObject {
  Q_OBJECT

 private slots:
  void encodeThenDecodeThroughTheWindow();
};

void GuiEndToEnd::encodeThenDecodeThroughTheWindow() {
  TestApplicationDir settingsDir;
  QTemporaryDir audio;
  const QString input = audio.path() + "/music in.wav";
  const QString marked = audio.path() + "/music \"marked\".wav";
  QCOMPARE(QProcess::execute(SNVL_MAKE_SAMPLE_PATH, {input, "-seconds=30", "-kind=music"}), 0);

  // The drivers find the programs that the build placed beside snvl_gui.
  applicationDir = SNVL_GUI_DIR;
  BoxCloser boxes;
  MainWindow window(nullptr);
  window.show();
  QVERIFY2(boxes.boxes.isEmpty(), "a console program is missing next to snvl_gui");

  EncoderWidget* encoder = window.findChild<EncoderWidget*>("encoderWidget");
  encoder->findChild<QLineEdit*>("inputFileEdit")->setText(input);
  encoder->findChild<QLineEdit*>("outputFileEdit")->setText(marked);
  encoder->findChild<QLineEdit*>("watermarkEdit")->setText("C0FFEE42");
  QPushButton* encode = encoder->findChild<QPushButton*>("encodeButton");
  QVERIFY(encode->isEnabled());
  encode->click();
  QTRY_VERIFY_WITH_TIMEOUT(boxes.boxes.size() == 1, 600000);
  QPlainTextEdit* log = window.findChild<QPlainTextEdit*>("outputLog");
  if (log->toPlainText().contains("is not built yet")) QSKIP("embedding core not built");
  QCOMPARE(boxes.boxes[0].text, QString("Encoding complete."));

  DecoderWidget* decoder = window.findChild<DecoderWidget*>("decoderWidget");
  decoder->findChild<QLineEdit*>("watermarkedFileEdit")->setText(marked);
  decoder->findChild<QLineEdit*>("FFmpegPathEdit")->clear();  // WAV needs no converter
  QPushButton* decode = decoder->findChild<QPushButton*>("decodeButton");
  QVERIFY(decode->isEnabled());
  decode->click();
  QTRY_VERIFY_WITH_TIMEOUT(boxes.boxes.size() == 2, 600000);
  if (log->toPlainText().contains("is not built yet")) QSKIP("decoding core not built");
  QVERIFY2(boxes.boxes[1].text.startsWith("Decoding complete.\nThe watermark is 0xC0FFEE42.\n"),
           qPrintable(boxes.boxes[1].text));
  QVERIFY(decoder->isEnabled() && encoder->isEnabled());
}

QTEST_MAIN(GuiEndToEnd)
#include "test_gui_e2e.moc"
