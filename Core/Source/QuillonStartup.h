// QuillonStartup.h — the library's start-up and shut-down routine.
//
// Every module that registers something (plug-ins, item classes, classes by name, languages) does it in
// an explicit Initialize... function; QuillonStartup calls them once, in dependency order, and
// QuillonShutdown undoes them in reverse. Applications call QuillonStartup before using the library.
#pragma once

void QuillonStartup();
void QuillonShutdown();
