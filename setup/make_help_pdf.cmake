# Writes the help file stand-in: a one-page PDF (A4) with one line of text.
# Usage: cmake -DOUT=<file> -P make_help_pdf.cmake
set(text "BT /F1 18 Tf 72 760 Td (Korvix batch plotting - help) Tj ET")
string(LENGTH "${text}" text_length)
set(objects
  "<< /Type /Catalog /Pages 2 0 R >>"
  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"
  "<< /Length ${text_length} >>\nstream\n${text}\nendstream"
  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
set(pdf "%PDF-1.4\n")
set(offsets)
set(n 0)
foreach(object IN LISTS objects)
  math(EXPR n "${n} + 1")
  string(LENGTH "${pdf}" offset)
  list(APPEND offsets ${offset})
  string(APPEND pdf "${n} 0 obj\n${object}\nendobj\n")
endforeach()
string(LENGTH "${pdf}" xref)
math(EXPR count "${n} + 1")
string(APPEND pdf "xref\n0 ${count}\n0000000000 65535 f \n")
foreach(offset IN LISTS offsets)
  string(LENGTH "${offset}" digits)
  math(EXPR pad "10 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  string(APPEND pdf "${zeros}${offset} 00000 n \n")
endforeach()
string(APPEND pdf "trailer\n<< /Size ${count} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n")
file(WRITE "${OUT}" "${pdf}")
