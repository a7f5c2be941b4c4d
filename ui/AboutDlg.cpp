/*
 * Builds the About box from its control table in AboutBoxTemplate().
 */
#include "ui/AboutDlg.h"

#include "ui/DialogTemplates.h"

CAboutDlg::CAboutDlg() : CDialog(AboutBoxTemplate())
{
}
