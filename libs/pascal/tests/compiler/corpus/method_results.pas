{$mode objfpc}{$H+}
program method_results;
{ Methods (plain, virtual, overridden, class methods and calls on self)
  returning every scalar type, used right after output and after a call
  that left -1 in the stack words above it. }
type
  TColor = (red, green, blue);
  TSource = class
    base: integer;
    constructor Create(b: integer);
    function GetB: boolean;
    function GetC: char;
    function GetY: byte;
    function GetS: smallint; virtual;
    function GetW: word;
    function GetI: integer;
    function GetG: single; virtual;
    function GetD: double;
    function GetT: string;
    function GetE: TColor;
    class function Ready: boolean;
    function Sum: integer;
  end;
  TNegative = class(TSource)
    function GetS: smallint; override;
    function GetG: single; override;
  end;
var
  src: TSource;
  neg: TSource;
  vb: boolean;
  vs: smallint;
  vg: single;
  i: integer;

procedure dirty(a, b, c, d, e, f, g, h: integer);
begin
end;

procedure showB(x: boolean); begin if x then writeln('true') else writeln('false') end;
procedure showS(x: smallint); begin writeln(x) end;
procedure showG(x: single); begin writeln(x) end;

constructor TSource.Create(b: integer); begin base := b end;
function TSource.GetB: boolean; begin result := base > 100 end;
function TSource.GetC: char;
var s: string;
begin
  s := 'cc';
  result := s[1]
end;
function TSource.GetY: byte; begin result := base + 1 end;
function TSource.GetS: smallint; begin result := base - 100 end;
function TSource.GetW: word; begin result := base * 2 end;
function TSource.GetI: integer; begin result := base * 1000 end;
function TSource.GetG: single; begin result := base / 4 end;
function TSource.GetD: double; begin result := base / 8 end;
function TSource.GetT: string; begin if base > 0 then result := 'src' else result := '' end;
function TSource.GetE: TColor; begin if base > 0 then result := green else result := red end;
class function TSource.Ready: boolean; begin result := false end;
function TSource.Sum: integer;
begin
  writeln('summing');
  if GetB then result := 1 else result := 0;
  result := result + GetS + GetY;
end;

function TNegative.GetS: smallint; begin result := -base end;
function TNegative.GetG: single; begin result := -0.5 end;

begin
  src := TSource.Create(10);
  neg := TNegative.Create(3);
  for i := 1 to 2 do
  begin
    dirty(-1, -1, -1, -1, -1, -1, -1, -1);
    writeln('round ', i);
    if src.GetB then writeln('wrong') else writeln('false');
    if not src.GetB then writeln('true') else writeln('wrong');
    showB(src.GetB);
    vb := src.GetB;
    showB(vb);
    if TSource.Ready then writeln('wrong') else writeln('not ready');
    writeln(src.GetC);
    writeln(src.GetY, ' ', src.GetY + 1);
    dirty(-1, -1, -1, -1, -1, -1, -1, -1);
    writeln('smallint');
    writeln(src.GetS);
    writeln(neg.GetS, ' ', neg.GetS * 2);
    if neg.GetS < 0 then writeln('negative') else writeln('wrong');
    showS(neg.GetS);
    vs := src.GetS;
    writeln(vs);
    writeln(src.GetW);
    writeln(src.GetI + 1);
    dirty(-1, -1, -1, -1, -1, -1, -1, -1);
    writeln('single');
    writeln(src.GetG);
    writeln(src.GetG * 2.0);
    writeln(neg.GetG);
    showG(neg.GetG);
    vg := src.GetG;
    writeln(vg);
    neg.GetG;
    writeln(src.GetD);
    writeln(src.GetT + '!');
    if src.GetE = green then writeln('green') else writeln('wrong');
    writeln(src.Sum);
    writeln(neg.Sum);
  end;
end.
