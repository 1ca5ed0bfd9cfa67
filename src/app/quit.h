#pragma once

#include <QString>

// Process-wide quit request: the first call ends the running event loop with
// exitCode, later calls do nothing. Before the application object exists it
// only records the request.
void requestQuit(int exitCode = 0);
bool quitRequested();

// Set when a client update is installed: the shutdown then removes the engine cache folder.
void setRemoveTempOnExit(bool remove);
bool removeTempOnExit();

// Deletes a folder tree. Empty path: false; a folder that does not exist: true.
// Entries are listed without hidden ones, so a hidden file keeps its folder
// (and the result is false). The folder's parents are left alone.
bool removeDirRecursively(const QString& path);
