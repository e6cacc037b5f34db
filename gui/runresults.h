// Texts of the message boxes that report the end or the failure of a console program's run.
#pragma once

#include <QMessageBox>
#include <QProcess>
#include <QString>

enum class ConsoleProgram { Encoder, Decoder };

struct RunResult {
  QMessageBox::Icon icon;
  QString text;
};

// The box after the child has ended. For a successful decoder run, the last non-empty line of
// the log is the result line.
RunResult encodingResult(int exitCode, QProcess::ExitStatus exitStatus);
RunResult decodingResult(int exitCode, QProcess::ExitStatus exitStatus, const QString& log);
// The box for a process error; an empty text means no box (read and write errors).
QString processErrorText(ConsoleProgram program, QProcess::ProcessError error);
