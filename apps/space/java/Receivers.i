// The receiver of every member native (fields' getters and setters, the
// explicit calls of directors and the extensions too): a proxy after
// delete() passes a zero handle, which is refused before anything of the
// native runs, its argument checks among them (they read the receiver). The
// mod gets a NullPointerException "<Class> was deleted"; a call from
// another thread still gets the wrong-thread exception, and a gated native
// reaches no permission check (the engine is not called). A delete_ of
// nothing releases nothing. Included before every declaration.
%typemap(check) SWIGTYPE *self %{
    if (!$1 && Orbendal::javaRefuseDeletedReceiver(jenv, "$symname", "$1_basetype"))
        return $null;
%}
