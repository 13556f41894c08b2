{$mode objfpc}{$H+}
// expect 1000 Unknown Identifier: undefined
program failure;
begin
  undefined := 1;
end.
