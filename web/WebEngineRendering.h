#pragma once

// The browser engine draws the panel in software, into the dialog's own
// window, and no OpenGL is set up when the program starts:
//  - an engine view drawn with OpenGL makes Qt destroy the dialog's native
//    window and create a new one of another surface type the moment the
//    engine starts (the window flickers away and back and loses the focus);
//  - the engine's start-up hook creates an OpenGL context while the
//    application object starts, which on a software OpenGL (a remote or
//    virtual display) costs more than showing the whole dialog.
// An advertisement needs neither.
//
// PrepareWebEngineRendering: call before the application object starts Qt.
// Leaves a choice of the user's (QT_XCB_GL_INTEGRATION) as it is.
void PrepareWebEngineRendering();

// Call once Qt has started: what PrepareWebEngineRendering put in the
// environment for this process is taken out again, so that the programs it
// starts (the user's browser) do not inherit it.
void ForgetWebEngineRenderingSetting();
