;;ACAD.LSP - loaded at the start of every drawing
(setvar "CMDECHO" 0)
(defun C:ZE () (command "ZOOM" "E") (princ))
(princ)