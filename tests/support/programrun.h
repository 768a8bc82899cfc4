#pragma once

// Running one of the programs from a test, as cron or an administrator would.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ProgramRun {
    int status = -1; // the exit status; -1 when the program crashed or did not finish
    QString out, err;
};

// Runs `program` with `args` and waits for it (two minutes at most), in `environment`
// when one is given (else the test's own).
inline ProgramRun RunProgram(const QString &program, const QStringList &args,
                             const QProcessEnvironment &environment = QProcessEnvironment())
{
    QProcess p;
    if (!environment.isEmpty())
        p.setProcessEnvironment(environment);
    p.start(program, args);
    p.waitForFinished(120000);
    ProgramRun r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
