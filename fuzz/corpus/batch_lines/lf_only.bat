echo  two   blanks	tab
last line without end