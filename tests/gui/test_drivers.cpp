// The two console-program drivers without a window: command lines, statuses, clamping setters,
// program lookup, the missing-program notice, quoting and the output relay of real child runs.
#include <QSignalSpy>
#include <QTest>

#include "appglobals.h"
#include "decoderprocess.h"
#include "encoderprocess.h"
#include "gui_test_support.h"

namespace {

// Reads the command line as built so far, also after a rebuild that stopped.
struct EncoderProbe : EncoderProcess {
  EncoderProbe() : EncoderProcess(nullptr) {}
  QString line() const { return commandLine; }
  QString programPath() const { return program; }
  bool missing() const { return programMissing; }
};

struct DecoderProbe : DecoderProcess {
  DecoderProbe() : DecoderProcess(nullptr) {}
  QString line() const { return commandLine; }
};

// Builds the expected program part with the driver's own quoting. That quoting is checked
// separately against QProcess, and the tables below spell out quoted arguments by hand.
QString quoted(const QString& path) { return ConsoleProcess::quoteArgument(path); }

// Runs the driver's command line to its end and returns every relayed line.
template <typename Driver>
QStringList runToEnd(Driver& driver) {
  // Collects the lines in the order in which they are relayed while the event loop runs inside
  // wait.
  QStringList lines;
  QObject::connect(&driver, &ConsoleProcess::newOutputAvailable, [&](const QString& line) { lines << line; });
  // Attached before start so that a very short run cannot finish unnoticed. A timeout after 20
  // seconds only logs a warning; the caller's comparison of the lines then decides.
  QSignalSpy finished(&driver, &QProcess::finished);
  driver.start();
  if (!finished.wait(20000)) qWarning("child did not finish");
  return lines;
}

}  // namespace

// The tests run the drivers against shell scripts in a temporary folder. Most look at the command
// line, which is built anew on each setter call; the later ones start a script and check which
// arguments arrive and which output comes back.
class DriverTests : public QObject {
  Q_OBJECT

 private slots:
  void quotingKeepsEveryArgumentWhole();
  void encoderCommandLines_data();
  void encoderCommandLines();
  void encoderSignalsOfOneRebuild();
  void decoderCommandLines_data();
  void decoderCommandLines();
  void switchNumbers_data();
  void switchNumbers();
  void programLookup();
  void missingProgramNoticeAtConnection();
  void childReceivesEachPathAsOneArgument();
  void outputIsRelayedByCompleteLines();
  void startRunsOnlyACompleteCommandLine();
  void emptiedCommandLineFailsToStart();
  void watermarkPattern();
};

// Each round appends the three characters to all texts of the round before, which gives 3 + 9 +
// ... + 729 = 1092 texts. The empty text only seeds the first round and is not tested itself.
void DriverTests::quotingKeepsEveryArgumentWhole() {
  // Every text of up to six characters from letters, blanks and double quotes survives the
  // splitting that QProcess applies to a command line, also next to another argument.
  const QString alphabet = "a \"";
  QStringList texts = {QString()};
  QStringList all;
  for (int length = 1; length <= 6; ++length) {
    QStringList longer;
    for (const QString& t : texts)
      for (QChar c : alphabet) longer << t + c;
    texts = longer;
    all << texts;
  }
  for (const QString& text : all) {
    // The second copy and -x reveal a quote left open, because it would swallow the blank and the
    // argument after it.
    const QStringList split = QProcess::splitCommand(quoted(text) + " " + quoted(text) + " -x");
    QCOMPARE(split, QStringList({text, text, "-x"}));
  }
}

// The command line is built from left to right and stops at the first thing that is missing or
// wrong, so the tail of an incomplete row shows how far it got. The switches follow the payload in
// a fixed order, with -nosplash last.
void DriverTests::encoderCommandLines_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("output");
  QTest::addColumn<QString>("watermark");
  QTest::addColumn<bool>("highCapacity");
  QTest::addColumn<double>("density");
  QTest::addColumn<double>("aggressiveness");
  QTest::addColumn<QString>("cacheDir");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("tail");  // what follows the quoted program

  // These two values leave no switch on the line in normal mode, so a row shows just what it
  // changes itself.
  const double d = 1.0, a = 1.5;
  QTest::newRow("nothing given") << "" << "" << "" << false << d << a << "" << int(EncoderProcess::NoInputFile) << "";
  QTest::newRow("output missing") << "/m/in.wav" << "" << "AB" << false << d << a << ""
                                  << int(EncoderProcess::NoOutputFile) << " \"/m/in.wav\"";
  // Without an input the build stops right after the program, even though the output and the
  // payload are known.
  QTest::newRow("output before input") << "" << "/m/out.wav" << "AB" << false << d << a << ""
                                       << int(EncoderProcess::NoInputFile) << "";
  // Both the equal paths and the missing payload are wrong here; the status must name the paths.
  QTest::newRow("same file checked before payload")
      << "/m/a.wav" << "/m/a.wav" << "" << false << d << a << "" << int(EncoderProcess::SameInputAndOutput)
      << " \"/m/a.wav\" \"/m/a.wav\"";
  QTest::newRow("letter case differs") << "/m/A.wav" << "/m/a.wav" << "AB" << false << d << a << ""
                                       << int(EncoderProcess::Ready) << " \"/m/A.wav\" \"/m/a.wav\" 0xAB -nosplash";
  QTest::newRow("no payload") << "/m/in.wav" << "/m/out.wav" << "" << false << d << a << ""
                              << int(EncoderProcess::NoWatermark) << " \"/m/in.wav\" \"/m/out.wav\"";
  QTest::newRow("odd digits padded") << "i" << "o" << "ABC" << false << d << a << "" << int(EncoderProcess::Ready)
                                     << " \"i\" \"o\" 0x0ABC -nosplash";
  QTest::newRow("two digits") << "i" << "o" << "7F" << false << d << a << "" << int(EncoderProcess::Ready)
                              << " \"i\" \"o\" 0x7F -nosplash";
  QTest::newRow("lower case stored upper") << "i" << "o" << "ab" << false << d << a << ""
                                           << int(EncoderProcess::Ready) << " \"i\" \"o\" 0xAB -nosplash";
  // Without a tolerance around the default this would add -density=1, since six digits cannot show
  // the difference.
  QTest::newRow("density near default") << "i" << "o" << "AB" << false << 1.0 + 1e-11 << a << ""
                                        << int(EncoderProcess::Ready) << " \"i\" \"o\" 0xAB -nosplash";
  QTest::newRow("density 0.5") << "i" << "o" << "AB" << false << 0.5 << a << "" << int(EncoderProcess::Ready)
                               << " \"i\" \"o\" 0xAB -density=0.5 -nosplash";
  QTest::newRow("density 0.75") << "i" << "o" << "AB" << false << 0.75 << a << "" << int(EncoderProcess::Ready)
                                << " \"i\" \"o\" 0xAB -density=0.75 -nosplash";
  // The setter refuses 2.0 and keeps the default, so no switch appears. At the lower end 0.5 is
  // taken and 0.4 is not.
  QTest::newRow("density 2 ignored") << "i" << "o" << "AB" << false << 2.0 << a << "" << int(EncoderProcess::Ready)
                                     << " \"i\" \"o\" 0xAB -nosplash";
  QTest::newRow("density 0.4 ignored") << "i" << "o" << "AB" << false << 0.4 << a << ""
                                       << int(EncoderProcess::Ready) << " \"i\" \"o\" 0xAB -nosplash";
  QTest::newRow("normal mode aggressiveness 1") << "i" << "o" << "AB" << false << d << 1.0 << ""
                                                << int(EncoderProcess::Ready)
                                                << " \"i\" \"o\" 0xAB -aggressiveness=1 -nosplash";
  // The value that is left out depends on the mode: 1.5 in normal mode, 1 in high capacity. The
  // same 1.5 that is silent above must therefore be written here.
  QTest::newRow("high capacity aggressiveness 1.5") << "i" << "o" << "AB" << true << d << 1.5 << ""
                                                    << int(EncoderProcess::Ready)
                                                    << " \"i\" \"o\" 0xAB -high_capacity -aggressiveness=1.5 -nosplash";
  QTest::newRow("high capacity aggressiveness 1") << "i" << "o" << "AB" << true << d << 1.0 << ""
                                                  << int(EncoderProcess::Ready)
                                                  << " \"i\" \"o\" 0xAB -high_capacity -nosplash";
  QTest::newRow("aggressiveness 3.5 ignored") << "i" << "o" << "AB" << false << d << 3.5 << ""
                                              << int(EncoderProcess::Ready) << " \"i\" \"o\" 0xAB -nosplash";
  // The quotes enclose the whole switch and not just the folder, so that the name and the value
  // stay one argument.
  QTest::newRow("all switches") << "i" << "o" << "AB" << true << 1.25 << 2.5 << "/tmp/my cache"
                                << int(EncoderProcess::Ready)
                                << " \"i\" \"o\" 0xAB -high_capacity -density=1.25 -aggressiveness=2.5 "
                                   "\"-cache_dir=/tmp/my cache\" -nosplash";
  // QProcess reads three double quotes in a row as one literal quote, hence the tripled quotes
  // inside the quoted arguments.
  QTest::newRow("double quotes in paths") << "/m/a \"b\".wav" << "/m/\"c" << "AB" << false << d << a << "/t\"x"
                                          << int(EncoderProcess::Ready)
                                          << " \"/m/a \"\"\"b\"\"\".wav\" \"/m/\"\"\"c\" 0xAB "
                                             "\"-cache_dir=/t\"\"\"x\" -nosplash";
}

void DriverTests::encoderCommandLines() {
  QFETCH(QString, input);
  QFETCH(QString, output);
  QFETCH(QString, watermark);
  QFETCH(bool, highCapacity);
  QFETCH(double, density);
  QFETCH(double, aggressiveness);
  QFETCH(QString, cacheDir);
  QFETCH(int, status);
  QFETCH(QString, tail);
  TestApplicationDir dir;
  dir.writeFakeEncoder();
  EncoderProbe driver;
  driver.setHighCapacity(highCapacity);
  driver.setDensity(density);
  driver.setAggressiveness(aggressiveness);
  driver.setCacheDir(cacheDir);
  driver.setInputFile(input);
  driver.setOutputFile(output);
  // The payload is set last and the spy attached just before it, so that one rebuild is observed:
  // a complete line is announced once, an incomplete one not at all.
  QSignalSpy commandLines(&driver, &ConsoleProcess::newCommandLine);
  driver.setWatermark(watermark);

  const QString expected = quoted(dir.path() + consoleProgramName(true)) + tail;
  QCOMPARE(int(driver.getStatus()), status);
  QCOMPARE(driver.line(), expected);
  // Only a complete command line is announced.
  QCOMPARE(commandLines.count(), status == EncoderProcess::Ready ? 1 : 0);
  if (status == EncoderProcess::Ready) QCOMPARE(commandLines.first().first().toString(), expected);
  // The driver keeps the payload in upper case but without padding: ABC stays ABC here, while the
  // command line has 0x0ABC.
  QCOMPARE(driver.Watermark(), watermark.toUpper());
}

// Records both signals in one list, because their order matters: the new line is announced before
// the status, so a listener to readyToRun can already have it.
void DriverTests::encoderSignalsOfOneRebuild() {
  TestApplicationDir dir;
  dir.writeFakeEncoder();
  EncoderProbe driver;
  driver.setInputFile("i");
  driver.setOutputFile("o");
  driver.setWatermark("AB");
  driver.setDensity(0.75);

  QStringList order;
  connect(&driver, &ConsoleProcess::newCommandLine, [&] { order << "newCommandLine"; });
  connect(&driver, &EncoderProcess::readyToRun, [&](EncoderProcess::EncoderStatus s) {
    order << QString("readyToRun %1").arg(int(s));
  });
  // An ignored value still rebuilds and reports, keeping the old value.
  driver.setDensity(2.0);
  QCOMPARE(order, QStringList({"newCommandLine", "readyToRun 0"}));
  QCOMPARE(driver.Density(), 0.75);
  driver.setAggressiveness(0.5);
  QCOMPARE(driver.Aggressiveness(), 1.5);

  // A hand-edited command line replaces the built one without a rebuild; the next setter
  // overwrites it again.
  order.clear();
  driver.setCommandLine("edited");
  QVERIFY(order.isEmpty());
  QCOMPARE(driver.line(), QString("edited"));
  driver.setOutputFile("");
  // Status 2 is NoOutputFile. The line is incomplete, so newCommandLine is missing, yet the
  // shortened line has replaced the edited one.
  QCOMPARE(order, QStringList({"readyToRun 2"}));
  QCOMPARE(driver.line(), quoted(driver.programPath()) + " \"i\"");
}

// The sizes are set one after another and the last accepted one wins, so a refused size shows up
// as the earlier one still being in place. 0.15 is the default time stretch and leaves no switch.
void DriverTests::decoderCommandLines_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<bool>("highCapacity");
  QTest::addColumn<QList<int>>("sizes");  // given in order, after the mode
  QTest::addColumn<double>("timeStretch");
  QTest::addColumn<bool>("fastScan");
  QTest::addColumn<QString>("ffmpeg");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("tail");

  using L = QList<int>;
  // Although all other options are set, nothing follows the program as long as the file is
  // missing.
  QTest::newRow("no file") << "" << true << L{5} << 3.0 << true << "/f" << int(DecoderProcess::NoWatermarkedFile)
                           << "";
  QTest::newRow("defaults") << "/m/rec.wav" << false << L{} << 0.15 << false << "" << int(DecoderProcess::Ready)
                            << " \"/m/rec.wav\" 1 -nosplash";
  QTest::newRow("31 ignored in normal mode") << "r" << false << L{7, 31} << 0.15 << false << ""
                                             << int(DecoderProcess::Ready) << " \"r\" 7 -nosplash";
  // Aggressiveness is not set in this test. Its value of 1.5 is left out in normal mode but
  // written in high capacity mode.
  QTest::newRow("120 taken in high capacity") << "r" << true << L{31, 120} << 0.15 << false << ""
                                              << int(DecoderProcess::Ready) << " \"r\" 120 -high_capacity -aggressiveness=1.5 -nosplash";
  QTest::newRow("121, 0 and -1 ignored") << "r" << true << L{31, 121, 0, -1} << 0.15 << false << ""
                                         << int(DecoderProcess::Ready) << " \"r\" 31 -high_capacity -aggressiveness=1.5 -nosplash";
  QTest::newRow("time stretch 0") << "r" << false << L{} << 0.0 << false << "" << int(DecoderProcess::Ready)
                                  << " \"r\" 1 -time_stretch=0 -nosplash";
  // The upper limit of 50 is itself allowed; 50.5 in the next row is refused and the default
  // stays.
  QTest::newRow("time stretch 50") << "r" << false << L{} << 50.0 << false << "" << int(DecoderProcess::Ready)
                                   << " \"r\" 1 -time_stretch=50 -nosplash";
  QTest::newRow("time stretch 50.5 ignored") << "r" << false << L{} << 50.5 << false << ""
                                             << int(DecoderProcess::Ready) << " \"r\" 1 -nosplash";
  QTest::newRow("time stretch -1 ignored") << "r" << false << L{} << -1.0 << false << ""
                                           << int(DecoderProcess::Ready) << " \"r\" 1 -nosplash";
  // Plain conversion to six digits would print 1e-12, so such a small value has to become a true 0
  // first.
  QTest::newRow("tiny time stretch is 0") << "r" << false << L{} << 1e-12 << false << ""
                                          << int(DecoderProcess::Ready) << " \"r\" 1 -time_stretch=0 -nosplash";
  QTest::newRow("fast scan and ffmpeg with blanks")
      << "r" << false << L{4} << 0.15 << true << "/opt/my tools/ffmpeg" << int(DecoderProcess::Ready)
      << " \"r\" 4 -fast_scan \"-ffmpeg_path=/opt/my tools/ffmpeg\" -nosplash";
  QTest::newRow("quote in file and ffmpeg") << "a\"b" << false << L{} << 0.15 << false << "c\"d"
                                            << int(DecoderProcess::Ready)
                                            << " \"a\"\"\"b\" 1 \"-ffmpeg_path=c\"\"\"d\" -nosplash";
}

void DriverTests::decoderCommandLines() {
  QFETCH(QString, file);
  QFETCH(bool, highCapacity);
  QFETCH(QList<int>, sizes);
  QFETCH(double, timeStretch);
  QFETCH(bool, fastScan);
  QFETCH(QString, ffmpeg);
  QFETCH(int, status);
  QFETCH(QString, tail);
  TestApplicationDir dir;
  dir.writeFakeDecoder();
  DecoderProbe driver;
  QCOMPARE(int(driver.getStatus()), int(DecoderProcess::NoWatermarkedFile));
  // The mode comes before the sizes because it decides which sizes are accepted: 31 is refused in
  // normal mode and taken in high capacity.
  driver.setHighCapacity(highCapacity);
  for (int size : sizes) driver.setWatermarkLenght(size);
  driver.setTimeStretch(timeStretch);
  driver.setFastScan(fastScan);
  driver.setFFmpegPath(ffmpeg);
  QSignalSpy commandLines(&driver, &ConsoleProcess::newCommandLine);
  // Until this call each rebuild stops for want of a file, so this is the first line that can be
  // announced.
  driver.setWatermarkedFile(file);
  QCOMPARE(int(driver.getStatus()), status);
  QCOMPARE(driver.line(), quoted(dir.path() + consoleProgramName(false)) + tail);
  QCOMPARE(commandLines.count(), status == DecoderProcess::Ready ? 1 : 0);
}

void DriverTests::switchNumbers_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("text");
  QTest::newRow("0.75") << 0.75 << "0.75";
  QTest::newRow("1.0") << 1.0 << "1";
  QTest::newRow("2.50") << 2.50 << "2.5";
  // Six significant digits, not six decimals: 1.23456789 keeps five places after the point.
  QTest::newRow("six digits") << 1.23456789 << "1.23457";
  QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
}

void DriverTests::switchNumbers() {
  QFETCH(double, value);
  QFETCH(QString, text);
  QLocale::setDefault(QLocale(QLocale::German));  // switches never use a decimal comma
  QCOMPARE(ConsoleProcess::formatNumber(value), text);
  QLocale::setDefault(QLocale::c());
}

// Each block has its own folder and a new probe, since the lookup happens during construction and
// files added later would not be noticed by it.
void DriverTests::programLookup() {
  {
    TestApplicationDir dir;
    dir.writeFakeProgram("/snvl_enc_linux_x86");
    if (ConsoleProcess::isSystem64Bit()) dir.writeFakeProgram("/snvl_enc_linux_x64");
    EncoderProbe driver;
    QVERIFY(!driver.missing());
    QCOMPARE(driver.programPath(), dir.path() + consoleProgramName(true));
  }
  {
    // Only the 32-bit build: found on every system.
    TestApplicationDir dir;
    dir.writeFakeProgram("/snvl_enc_linux_x86");
    EncoderProbe driver;
    QVERIFY(!driver.missing());
    QCOMPARE(driver.programPath(), dir.path() + "/snvl_enc_linux_x86");
  }
  {
    // A file that may not be executed does not count; the last path tried is shown.
    TestApplicationDir dir;
    dir.writeFakeEncoder();
    // Only the right to read is left, so the file exists but cannot be run; existence alone must
    // not satisfy the lookup.
    QFile::setPermissions(dir.path() + consoleProgramName(true), QFile::ReadOwner);
    EncoderProbe driver;
    QVERIFY(driver.missing());
    // Even with no usable program the line shows a path, so the user can see where it was
    // expected.
    QCOMPARE(driver.line(), quoted(dir.path() + "/snvl_enc_linux_x86"));
  }
}

// Only the decoder script is written, so the encoder lacks its program and the decoder serves as
// the counter-example. Connecting to finished must not set off the notice; connecting to
// errorOccurred does.
void DriverTests::missingProgramNoticeAtConnection() {
  TestApplicationDir dir;
  dir.writeFakeDecoder();
  EncoderProcess missing(nullptr);
  DecoderProcess found(nullptr);
  QList<QProcess::ProcessError> missingErrors, foundErrors;
  bool finishedNotice = false;
  connect(&missing, &QProcess::finished, [&] { finishedNotice = true; });
  QVERIFY(!finishedNotice);
  // The notice arrives inside the connect call itself.
  connect(&missing, &QProcess::errorOccurred, [&](QProcess::ProcessError e) { missingErrors << e; });
  QCOMPARE(missingErrors, QList<QProcess::ProcessError>({QProcess::FailedToStart}));
  connect(&found, &QProcess::errorOccurred, [&](QProcess::ProcessError e) { foundErrors << e; });
  QVERIFY(foundErrors.isEmpty());

  // A run attempt fails to start again.
  missing.setInputFile("i");
  missing.setOutputFile("o");
  missing.setWatermark("AB");
  missing.start();
  QTRY_COMPARE(missingErrors.size(), 2);
  QCOMPARE(missingErrors.last(), QProcess::FailedToStart);
}

// Runs the whole way from the setters through QProcess to a child that prints what it received. An
// argument torn apart would show as an additional line and fail the comparison.
void DriverTests::childReceivesEachPathAsOneArgument() {
  TestApplicationDir dir;
  dir.writeFakeEncoder();
  dir.writeFakeDecoder();
  // The scripts read their environment when they run, so this object has to live until both runs
  // have ended.
  const FakeRun run(0);
  EncoderProcess encoder(nullptr);
  encoder.setInputFile("/m/in \"put\" file.wav");
  encoder.setOutputFile("\"out\"\" x .wav\"");
  encoder.setWatermark("abc");
  // Badly quoted, this would end early and pass -nosplash as a separate argument.
  encoder.setCacheDir("c \" -nosplash");
  encoder.setDensity(0.75);
  QCOMPARE(runToEnd(encoder), QStringList({"arg</m/in \"put\" file.wav>", "arg<\"out\"\" x .wav\">", "arg<0x0ABC>",
                                           "arg<-density=0.75>", "arg<-cache_dir=c \" -nosplash>", "arg<-nosplash>"}));

  DecoderProcess decoder(nullptr);
  decoder.setWatermarkedFile("rec \"1\".wav");
  decoder.setFFmpegPath("/opt/a \"b\"/ffmpeg");
  QCOMPARE(runToEnd(decoder), QStringList({"arg<rec \"1\".wav>", "arg<1>", "arg<-ffmpeg_path=/opt/a \"b\"/ffmpeg>",
                                           "arg<-nosplash>"}));
}

void DriverTests::outputIsRelayedByCompleteLines() {
  TestApplicationDir dir;
  dir.writeFakeDecoder();
  // The length is given explicitly because the data contains a NUL byte, at which a plain C string
  // would end.
  const FakeRun run(0, QByteArray("with cr\r\n\nab\0cd\nFound 12% 34%", 27));
  DecoderProcess decoder(nullptr);
  decoder.setWatermarkedFile("r");
  // The unfinished last piece is not relayed; a NUL byte ends its line.
  QCOMPARE(runToEnd(decoder), QStringList({"arg<r>", "arg<1>", "arg<-nosplash>", "with cr\r", "", "ab"}));
}

// With the output and the payload missing, start must return without launching anything and
// without reporting an error.
void DriverTests::startRunsOnlyACompleteCommandLine() {
  TestApplicationDir dir;
  dir.writeFakeEncoder();
  EncoderProcess encoder(nullptr);
  encoder.setInputFile("i");
  QSignalSpy errors(&encoder, &QProcess::errorOccurred);
  encoder.start();
  QCOMPARE(encoder.state(), QProcess::NotRunning);
  // Gives an error that is delivered later through the event loop the time to arrive before the
  // count is checked.
  QTest::qWait(50);
  QCOMPARE(errors.count(), 0);
}

void DriverTests::emptiedCommandLineFailsToStart() {
  // The user may empty the command-line box; the run must still end in a report.
  TestApplicationDir dir;
  dir.writeFakeDecoder();
  DecoderProcess decoder(nullptr);
  decoder.setWatermarkedFile("r");
  // The edited text causes no rebuild, so the status remains Ready and start goes ahead, with no
  // program name left to run.
  decoder.setCommandLine("   ");
  QSignalSpy errors(&decoder, &QProcess::errorOccurred);
  decoder.start();
  QTRY_COMPARE(errors.count(), 1);
  QCOMPARE(errors.first().first().value<QProcess::ProcessError>(), QProcess::FailedToStart);
}

// The getter hands out a reference to one shared string, which the comparison of addresses
// confirms. The capture stops at the first character that is no upper-case hex digit, here the
// blank before the percentage.
void DriverTests::watermarkPattern() {
  const QString& first = DecoderProcess::getWatermarkRegExpString();
  QCOMPARE(&DecoderProcess::getWatermarkRegExpString(), &first);
  QCOMPARE(first, QString("^Found watermark: 0x([0-9A-F]+)"));
  const QRegularExpression pattern(first);
  QCOMPARE(pattern.match("Found watermark: 0x12AB (97%)").captured(1), QString("12AB"));
  QVERIFY(!pattern.match("No watermark detected").hasMatch());
}

QTEST_MAIN(DriverTests)
#include "test_drivers.moc"
