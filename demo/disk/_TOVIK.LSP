;;_TOVIK.LSP - TOVIK demo main program
;;Change Text (0) and Change Property (1); this demo only says which was asked for.
(defun _tovik (tool)
  (princ (strcat "\nTOVIK: "
                 (if (= tool 0) "Change Text" "Change Property")
                 " was asked for."))
  (princ)
)
(princ)
