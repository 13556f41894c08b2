{$mode objfpc}{$H+}
// expect 1000 break outside of a loop
program failure;
begin
  break;
end.
