{$mode objfpc}{$H+}
program strings;
var
  s, t: string;
  i: integer;
begin
  s := 'abc';
  t := 'abd';
  if s < t then
    writeln('less');
  if s + 'd' = 'abcd' then
    writeln('equal');
  t := '';
  for i := 1 to 5 do
    t := t + 'x';
  writeln(t);
  writeln(#72#101#121);
  s := 'Hello';
  s := s + ', ' + 'world';
  writeln(s, '!');
  if 'b' > 'abc' then
    writeln('b after abc');
end.
