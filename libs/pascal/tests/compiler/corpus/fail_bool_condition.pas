{$mode objfpc}{$H+}
// expect 1005 Booltyp erwartet
program failure;
var
  i: integer;
begin
  if i then
    i := 1;
end.
