/*
 * Puts interface-language texts on standard buttons in two ways: by walking a window tree and
 * relabelling its stock buttons, and by building a message dialog whose button labels are set
 * explicitly before it is shown modally.
 */
#include "ui/mainwindow/StockLabels.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/stockitem.h>
#include <wx/window.h>

void UseInterfaceLanguageOnStockButtons(wxWindow& root)
{
    // Recurses through every descendant, skipping top-level children such as owned dialogs, which
    // are separate windows.
    for (wxWindow* child : root.GetChildren()) {
        if (child->IsTopLevel())
            continue;
        UseInterfaceLanguageOnStockButtons(*child);
        auto* button = wxDynamicCast(child, wxButton);
        // Only buttons whose label is still the stock label for their id are changed; a stock id
        // given a custom text keeps that text.
        if (!button || !wxIsStockID(button->GetId()) || !wxIsStockLabel(button->GetId(), button->GetLabel()))
            continue;
        // A label given as markup is drawn as it stands, never replaced by
        // the toolkit's stock text.
        // "&" stays the access key's mark.
        wxString text = wxGetStockLabel(button->GetId());
        // Angle brackets are escaped because SetLabelMarkup reads the text as markup.
        text.Replace(wxT("<"), wxT("&lt;"));
        text.Replace(wxT(">"), wxT("&gt;"));
        button->SetLabelMarkup(text);
    }
}

int MessageBoxInInterfaceLanguage(const wxString& text, const wxString& caption, long style, wxWindow* parent)
{
    wxMessageDialog dialog(parent, text, caption, style);
    if (style & wxYES_NO) {
        if (style & wxCANCEL)
            dialog.SetYesNoCancelLabels(wxGetStockLabel(wxID_YES), wxGetStockLabel(wxID_NO),
                                        wxGetStockLabel(wxID_CANCEL));
        else
            dialog.SetYesNoLabels(wxGetStockLabel(wxID_YES), wxGetStockLabel(wxID_NO));
    } else if (style & wxCANCEL) {
        dialog.SetOKCancelLabels(wxGetStockLabel(wxID_OK), wxGetStockLabel(wxID_CANCEL));
    } else {
        dialog.SetOKLabel(wxGetStockLabel(wxID_OK));
    }
    // The dialog's button ids are mapped back to the wxOK, wxYES, wxNO and wxCANCEL bits a message
    // box returns; any other id counts as cancel.
    switch (dialog.ShowModal()) {
    case wxID_OK:
        return wxOK;
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    default:
        return wxCANCEL;
    }
}
