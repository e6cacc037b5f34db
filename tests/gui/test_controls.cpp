// The custom controls: the decimal slider, the clamping number field with its validator, and the
// file field that takes a dropped local file.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "doublelineedit.h"
#include "doubleslider.h"
#include "filelineedit.h"
#include "fixingdoublevalidator.h"

// Drives the decimal slider, the number field and the file field as real widgets and compares what
// they show and emit with expected values. The slider is moved through its integer positions and
// decimal setters, the number field through key presses and setters, and the file field through
// drag and drop events sent straight to it. Qt Test runs a slot once per row of the slot with the
// same name plus _data, so the columns there must match the QFETCH names and types. Each test
// builds its own control, so the order of the tests does not matter.
class ControlTests : public QObject {
  Q_OBJECT

 private slots:
  void sliderRoundsToItsDecimals();
  void sliderReportsEveryStepOnce();
  void lineEditClampsFinishedEdits_data();
  void lineEditClampsFinishedEdits();
  void lineEditSetValueIsSilent();
  void validatorRepairs_data();
  void validatorRepairs();
  void fileFieldDrags_data();
  void fileFieldDrags();
  void fileFieldDropUsesFirstFile();
};

void ControlTests::sliderRoundsToItsDecimals() {
  DoubleSlider slider(2, nullptr);
  slider.setMinimumDouble(0.5);
  slider.setMaximumDouble(1.5);
  QCOMPARE(slider.minimum(), 50);
  QCOMPARE(slider.maximum(), 150);
  // With two decimals one position is worth 0.01. 1.236 is 123.6 positions and must give 124,
  // which truncation would miss; 1.235 lies on the half and goes up.
  const QList<QPair<double, int>> positions = {{1.236, 124}, {1.234, 123}, {1.235, 124}, {0.504, 50}};
  for (const auto& p : positions) {
    slider.setValueDouble(p.first);
    QCOMPARE(slider.value(), p.second);
  }
  slider.setValue(123);
  QCOMPARE(slider.valueDouble(), 1.23);
  // The decimal value is the slider's user property.
  QCOMPARE(slider.metaObject()->userProperty().name(), "valueDouble");
  QVERIFY(slider.setProperty("valueDouble", 0.77));
  QCOMPARE(slider.value(), 77);
  slider.setRangeDouble(0.25, 0.75);
  QCOMPARE(slider.maximumDouble(), 0.75);
  QCOMPARE(slider.tickInterval(), 1);
}

// The spy is created after the start value is set, so the move to 15 is not recorded. qOverload is
// needed because QAbstractSlider already has a valueChanged signal for int.
void ControlTests::sliderReportsEveryStepOnce() {
  DoubleSlider slider(1, nullptr);
  slider.setRangeDouble(1.0, 3.0);
  slider.setValue(15);
  QSignalSpy spy(&slider, qOverload<double>(&DoubleSlider::valueChanged));
  slider.setValue(16);
  QCOMPARE(spy.count(), 1);
  // takeFirst also empties the spy, so the counts below start from zero again.
  QCOMPARE(spy.takeFirst().first().toDouble(), 1.6);
  slider.setValueDouble(1.62);  // rounds to the current position
  QCOMPARE(spy.count(), 0);
  slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCOMPARE(spy.count(), 1);
  QCOMPARE(spy.first().first().toDouble(), 1.7);
}

// Each row is typed into an empty field with the range 0.50 to 1.50 and finished with Return. The
// last column lists all values that must be emitted, so an extra or missing signal fails too.
void ControlTests::lineEditClampsFinishedEdits_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QList<double>>("emitted");
  QTest::newRow("above the range") << "2" << "1.50" << QList<double>{1.5};
  QTest::newRow("below the range") << "0.3" << "0.50" << QList<double>{0.5};
  QTest::newRow("inside the range") << "1.25" << "1.25" << QList<double>{1.25};
  // Return in an empty field emits nothing, although FixingDoubleValidator by itself turns an
  // empty text into 0.
  QTest::newRow("empty stays empty") << "" << "" << QList<double>{};
}

void ControlTests::lineEditClampsFinishedEdits() {
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  QFETCH(QList<double>, emitted);
  DoubleLineEdit edit(nullptr);
  edit.setRange(0.5, 1.5, 2);
  edit.show();
  QSignalSpy spy(&edit, qOverload<double>(&DoubleLineEdit::valueChanged));
  QTest::keyClicks(&edit, typed);
  QTest::keyClick(&edit, Qt::Key_Return);
  QCOMPARE(edit.text(), shown);
  QList<double> values;
  for (const QList<QVariant>& args : spy) values << args.first().toDouble();
  QCOMPARE(values, emitted);
}

// Unlike a finished edit, a value set from code is only formatted to the decimals: it is neither
// clamped nor reported.
void ControlTests::lineEditSetValueIsSilent() {
  DoubleLineEdit edit(nullptr);
  edit.setRange(0.5, 1.5, 2);
  QSignalSpy spy(&edit, qOverload<double>(&DoubleLineEdit::valueChanged));
  edit.setValue(1);
  QCOMPARE(edit.text(), QString("1.00"));
  edit.setValue(7);  // no range check either
  QCOMPARE(edit.value(), 7.0);
  QCOMPARE(spy.count(), 0);
  QCOMPARE(edit.notation(), QDoubleValidator::StandardNotation);
  edit.setDecimals(1);
  edit.setTop(3);
  QCOMPARE(edit.property("decimals").toInt(), 1);
  QCOMPARE(edit.top(), 3.0);
}

// The rows share the range 1.0 to 3.0 with one decimal. Text that is not a number becomes 0.0 even
// though that lies below the bottom.
void ControlTests::validatorRepairs_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("repaired");
  QTest::newRow("above top") << "7" << "3.0";
  QTest::newRow("below bottom") << "-5" << "1.0";
  QTest::newRow("inside, reformatted") << "2.24" << "2.2";
  QTest::newRow("not a number is 0, unclamped") << "abc" << "0.0";
  QTest::newRow("empty") << "" << "0.0";
}

// fixup changes its argument in place, so the fetched variable is both the input and the result.
void ControlTests::validatorRepairs() {
  QFETCH(QString, text);
  QFETCH(QString, repaired);
  FixingDoubleValidator validator(nullptr);
  validator.setRange(1.0, 3.0, 1);
  validator.fixup(text);
  QCOMPARE(text, repaired);
}

void ControlTests::fileFieldDrags_data() {
  QTest::addColumn<QString>("what");
  QTest::addColumn<bool>("accepted");
  QTest::newRow("regular file") << "file" << true;
  QTest::newRow("file with blanks") << "file with blanks" << true;
  QTest::newRow("folder") << "folder" << false;
  QTest::newRow("web url") << "web" << false;
  QTest::newRow("deleted file") << "deleted" << false;
  QTest::newRow("text, no url") << "text" << false;
}

void ControlTests::fileFieldDrags() {
  QFETCH(QString, what);
  QFETCH(bool, accepted);
  QTemporaryDir dir;
  // Opening for writing creates the empty file; it has to exist before the drag, because the field
  // refuses a path without a file.
  QFile(dir.path() + "/take.wav").open(QIODevice::WriteOnly);
  QFile(dir.path() + "/my take 1.wav").open(QIODevice::WriteOnly);
  QMimeData mime;
  if (what == "file") mime.setUrls({QUrl::fromLocalFile(dir.path() + "/take.wav")});
  if (what == "file with blanks") mime.setUrls({QUrl::fromLocalFile(dir.path() + "/my take 1.wav")});
  if (what == "folder") mime.setUrls({QUrl::fromLocalFile(dir.path())});
  if (what == "web") mime.setUrls({QUrl("https://example.org/take.wav")});
  if (what == "deleted") mime.setUrls({QUrl::fromLocalFile(dir.path() + "/gone.wav")});
  if (what == "text") mime.setText(dir.path() + "/take.wav");

  FileLineEdit edit(nullptr, true);
  QVERIFY(edit.acceptDrops());
  QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&edit, &enter);
  QCOMPARE(enter.isAccepted(), accepted);
  if (accepted) QCOMPARE(enter.dropAction(), Qt::CopyAction);

  // The drop is sent directly, so it reaches the field even where the drag was refused. The text
  // row thus shows that the drop handler itself copes with data that has no URLs.
  QSignalSpy dropped(&edit, &FileLineEdit::fileNameDroped);
  QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&edit, &drop);
  if (what == "text") {
    QVERIFY(edit.text().isEmpty());  // a drop without URLs changes nothing
    QCOMPARE(dropped.count(), 0);
  }
  if (what == "file with blanks") {
    QCOMPARE(edit.text(), QDir::toNativeSeparators(dir.path() + "/my take 1.wav"));
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped.first().first().toString(), edit.text());
  }
}

// Of several dropped files the first URL counts and the others are ignored. The second constructor
// argument decides whether the field takes drops at all, as the last check shows.
void ControlTests::fileFieldDropUsesFirstFile() {
  QTemporaryDir dir;
  QStringList paths;
  for (const char* name : {"/a.wav", "/b.wav", "/c.wav"}) {
    paths << dir.path() + name;
    QFile(paths.last()).open(QIODevice::WriteOnly);
  }
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1]), QUrl::fromLocalFile(paths[2])});
  FileLineEdit edit(nullptr, true);
  QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&edit, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&edit, &drop);
  QCOMPARE(edit.text(), paths[0]);
  QVERIFY(!FileLineEdit(nullptr, false).acceptDrops());
}

// Widgets need an application object, which this macro creates in main before the tests run.
QTEST_MAIN(ControlTests)
#include "test_controls.moc"
