// TOVIK.DCL - dialogs of the TOVIK demo
tovik_ct : dialog {
  label = "TOVIK - Change Text";
  : edit_box { key = "text"; label = "New text:"; edit_width = 40; }
  ok_cancel;
}
tovik_tk : dialog {
  label = "TOVIK - Change Property";
  : popup_list { key = "prop"; label = "Property:"; list = "Layer\nColour\nLinetype"; }
  ok_cancel;
}
