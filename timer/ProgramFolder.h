#pragma once
// The program folder: the folder of the running program file, where Horlan finds its language and sound
// files.

#include <QString>

// The running program's own file.
QString ProgramFile();

// The folder of ProgramFile(), with a trailing path separator.
QString ProgramFolder();

// Makes ProgramFile() answer `fileName` from now on; tests use it to stand in a program folder of their own.
void SetProgramFile(const QString &fileName);
