#include "AboutDlg.h"

#include "DialogTemplates.h"

CAboutDlg::CAboutDlg() : CDialog(AboutBoxTemplate())
{
}
