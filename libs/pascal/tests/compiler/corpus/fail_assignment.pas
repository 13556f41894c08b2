{$mode objfpc}{$H+}
// expect 1005 Assignment: The type integer is not compatible with the expression (3)
program failure;
var
  i: integer;
begin
  i := 'text';
end.
