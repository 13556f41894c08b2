{$mode objfpc}{$H+}
program function_results;
{ Function results of every scalar type, each used in an expression, under
  not, in if/else, as an argument and assigned, right after output and
  after a call that left -1 in the stack words above it. }
type
  TColor = (red, green, blue);
var
  vb: boolean;
  vc: char;
  vy: byte;
  vs: smallint;
  vw: word;
  vi: integer;
  vg: single;
  vd: double;
  vt: string;
  ve: TColor;
  n: integer;

procedure dirty(a, b, c, d, e, f, g, h: integer);
begin
end;

function fb(x: integer): boolean; begin result := x > 0 end;
function fc(x: integer): char;
var s: string;
begin
  { index 1 of a doubled letter is that letter whether strings count from 0 or 1 }
  if x > 0 then s := 'yy' else s := 'nn';
  result := s[1]
end;
function fy(x: integer): byte; begin result := x end;
function fs(x: integer): smallint; begin result := x end;
function fw(x: integer): word; begin result := x end;
function fi(x: integer): integer; begin result := x end;
function fg(x: double): single; begin result := x end;
function fd(x: double): double; begin result := x end;
function ft(x: integer): string; begin if x > 0 then result := 'yes' else result := '' end;
function fe(x: integer): TColor; begin if x > 0 then result := blue else result := red end;
function noArgs: boolean; begin noArgs := false end;
function noArgsSmall: smallint; begin noArgsSmall := -2 end;
function noArgsSingle: single; begin noArgsSingle := 0.75 end;

procedure showB(x: boolean); begin if x then writeln('true') else writeln('false') end;
procedure showC(x: char); begin writeln(x) end;
procedure showY(x: byte); begin writeln(x) end;
procedure showS(x: smallint); begin writeln(x) end;
procedure showW(x: word); begin writeln(x) end;
procedure showI(x: integer); begin writeln(x) end;
procedure showG(x: single); begin writeln(x) end;
procedure showD(x: double); begin writeln(x) end;
procedure showT(x: string); begin writeln('[', x, ']') end;
procedure showE(x: TColor); begin if x = red then writeln('red') else if x = green then writeln('green') else writeln('blue') end;

procedure inRoutine;
var
  lb: boolean;
  ls: smallint;
  lg: single;
begin
  dirty(-1, -1, -1, -1, -1, -1, -1, -1);
  writeln('local');
  lb := fb(0);
  showB(lb);
  ls := fs(-300);
  writeln(ls);
  lg := fg(-1.5);
  writeln(lg);
  if not fb(0) then writeln('not false') else writeln('wrong');
  writeln(fs(-7) + fs(-8));
end;

begin
  { boolean }
  dirty(-1, -1, -1, -1, -1, -1, -1, -1);
  writeln('boolean');
  if fb(0) then writeln('wrong') else writeln('false');
  writeln('under not');
  if not fb(0) then writeln('true') else writeln('wrong');
  dirty(-1, -1, -1, -1, -1, -1, -1, -1);
  vb := fb(0) or fb(-1);
  showB(vb);
  vb := fb(0);
  showB(vb);
  vb := not fb(0);
  showB(vb);
  showB(fb(0));
  showB(fb(5));
  showB(not fb(0));
  if fb(0) = false then writeln('equal') else writeln('wrong');
  if fb(0) and true then writeln('wrong') else writeln('false');
  dirty(-1, -1, -1, -1, -1, -1, -1, -1);
  writeln('no arguments');
  if noArgs then writeln('wrong') else writeln('false');
  if not noArgs then writeln('true') else writeln('wrong');

  { char }
  dirty(-1, -1, -1, -1, -1, -1, -1, -1);
  writeln('char');
  writeln(fc(1), fc(0));
  if fc(0) = fc(-1) then writeln('same') else writeln('wrong');
  if fc(1) > fc(0) then writeln('greater') else writeln('wrong');
  showC(fc(1));
  vc := fc(0);
  writeln(vc);

  { byte }
  dirty(-1, -1, -1, -1, -1, -1, -1, -1);
  writeln('byte');
  writeln(fy(200));
  writeln(fy(200) + 100);
  if fy(0) = 0 then writeln('zero') else writeln('wrong');
  showY(fy(7));
  vy := fy(255);
  writeln(vy);
  n := fy(3) * fy(4);
  writeln(n);

  { smallint }
  dirty(-1, -1, -1, -1, -1, -1, -1, -1);
  writeln('smallint');
  writeln(fs(-1));
  writeln(fs(-1) + 1);
  writeln(not fs(5));
  if fs(-1) < 0 then writeln('negative') else writeln('wrong');
  showS(fs(-32768));
  vs := fs(-12345);
  writeln(vs);
  n := fs(-2) * fs(3);
  writeln(n);
  writeln(noArgsSmall);

  { word }
  dirty(-1, -1, -1, -1, -1, -1, -1, -1);
  writeln('word');
  writeln(fw(1));
  writeln(fw(32767) + 1);
  if fw(0) = 0 then writeln('zero') else writeln('wrong');
  showW(fw(1000));
  vw := fw(30000);
  writeln(vw);

  { integer }
  dirty(-1, -1, -1, -1, -1, -1, -1, -1);
  writeln('integer');
  writeln(fi(-5));
  writeln(not fi(5));
  if fi(0) = 0 then writeln('zero') else writeln('wrong');
  showI(fi(123456));
  vi := fi(-99);
  writeln(vi);

  { single }
  dirty(-1, -1, -1, -1, -1, -1, -1, -1);
  writeln('single');
  writeln(fg(2.5));
  writeln(fg(1) * 2.0);
  writeln(fg(0.5) + fg(0.25));
  if fg(2.5) > 2 then writeln('greater') else writeln('wrong');
  showG(fg(-3.25));
  showD(fg(4));
  vg := fg(2.5);
  writeln(vg);
  vd := fg(0.125);
  writeln(vd);
  writeln(noArgsSingle);
  fg(9);

  { double }
  dirty(-1, -1, -1, -1, -1, -1, -1, -1);
  writeln('double');
  writeln(fd(1.5) * 2);
  if fd(0) = 0 then writeln('zero') else writeln('wrong');
  showD(fd(-0.5));
  showG(fd(8));
  vd := fd(3.75);
  writeln(vd);

  { string }
  dirty(-1, -1, -1, -1, -1, -1, -1, -1);
  writeln('string');
  writeln(ft(1) + '!');
  if ft(0) = '' then writeln('empty') else writeln('wrong');
  showT(ft(1));
  vt := ft(1);
  writeln(vt);

  { enumeration }
  dirty(-1, -1, -1, -1, -1, -1, -1, -1);
  writeln('enumeration');
  if fe(1) = blue then writeln('blue') else writeln('wrong');
  if fe(0) <> red then writeln('wrong') else writeln('red');
  showE(fe(0));
  ve := fe(1);
  showE(ve);

  inRoutine;
end.
