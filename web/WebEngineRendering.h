// PrepareWebEngineRendering(): the panel's browser engine drawn in software, and no OpenGL set up when the program starts.
#pragma once

// The browser engine of the panel, loaded once the dialog is on the screen
// (web/PanelHost.h), draws in software, and no OpenGL is set up when the
// program starts: on a software OpenGL (a remote or virtual display) setting
// it up costs more than showing the whole dialog, and an advertisement needs
// none. The engine still wants the application's shared OpenGL context to
// exist: it is asked for, and on X it is made without OpenGL, which takes no
// time; the engine then sees that it has no OpenGL and draws in software.
//
// PrepareWebEngineRendering: call before the application object starts Qt.
// Leaves a choice of the user's (QT_XCB_GL_INTEGRATION) as it is.
void PrepareWebEngineRendering();

// Call once Qt has started: what PrepareWebEngineRendering put in the
// environment for this process is taken out again, so that the programs it
// starts (the user's browser) do not inherit it.
void ForgetWebEngineRenderingSetting();
