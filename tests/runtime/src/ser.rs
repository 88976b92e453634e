//! The compound states a [`Serializer`](crate::Serializer) hands out, and the error trait.

use std::fmt::{Debug, Display};

use crate::Serialize;

/// The error of a format. `custom` is how a value reports a failure of its own.
pub trait Error: Sized + Debug + Display {
    fn custom<T: Display>(msg: T) -> Self;
}

pub trait SerializeTuple {
    type Ok;
    type Error: Error;
    fn serialize_element<T: ?Sized + Serialize>(&mut self, value: &T) -> Result<(), Self::Error>;
    fn end(self) -> Result<Self::Ok, Self::Error>;
}

pub trait SerializeTupleStruct {
    type Ok;
    type Error: Error;
    fn serialize_field<T: ?Sized + Serialize>(&mut self, value: &T) -> Result<(), Self::Error>;
    fn end(self) -> Result<Self::Ok, Self::Error>;
}

pub trait SerializeTupleVariant {
    type Ok;
    type Error: Error;
    fn serialize_field<T: ?Sized + Serialize>(&mut self, value: &T) -> Result<(), Self::Error>;
    fn end(self) -> Result<Self::Ok, Self::Error>;
}

pub trait SerializeMap {
    type Ok;
    type Error: Error;
    fn serialize_entry<K: ?Sized + Serialize, V: ?Sized + Serialize>(
        &mut self,
        key: &K,
        value: &V,
    ) -> Result<(), Self::Error>;
    fn end(self) -> Result<Self::Ok, Self::Error>;
}

pub trait SerializeStruct {
    type Ok;
    type Error: Error;
    fn serialize_field<T: ?Sized + Serialize>(
        &mut self,
        key: &'static str,
        value: &T,
    ) -> Result<(), Self::Error>;
    /// Told about a field whose `skip_serializing_if` predicate held, so that a format with
    /// fixed positions can leave a gap.
    fn skip_field(&mut self, key: &'static str) -> Result<(), Self::Error> {
        let _ = key;
        Ok(())
    }
    fn end(self) -> Result<Self::Ok, Self::Error>;
}

pub trait SerializeStructVariant {
    type Ok;
    type Error: Error;
    fn serialize_field<T: ?Sized + Serialize>(
        &mut self,
        key: &'static str,
        value: &T,
    ) -> Result<(), Self::Error>;
    fn skip_field(&mut self, key: &'static str) -> Result<(), Self::Error> {
        let _ = key;
        Ok(())
    }
    fn end(self) -> Result<Self::Ok, Self::Error>;
}

/// The compound state of a serializer that has none of that kind: it cannot be built, so its
/// methods are never called.
pub struct Impossible<Ok, E> {
    never: Never,
    marker: std::marker::PhantomData<(Ok, E)>,
}

enum Never {}

impl<Ok, E: Error> SerializeTuple for Impossible<Ok, E> {
    type Ok = Ok;
    type Error = E;
    fn serialize_element<T: ?Sized + Serialize>(&mut self, _: &T) -> Result<(), E> {
        match self.never {}
    }
    fn end(self) -> Result<Ok, E> {
        let _ = self.marker;
        match self.never {}
    }
}

impl<Ok, E: Error> SerializeTupleStruct for Impossible<Ok, E> {
    type Ok = Ok;
    type Error = E;
    fn serialize_field<T: ?Sized + Serialize>(&mut self, _: &T) -> Result<(), E> {
        match self.never {}
    }
    fn end(self) -> Result<Ok, E> {
        match self.never {}
    }
}

impl<Ok, E: Error> SerializeTupleVariant for Impossible<Ok, E> {
    type Ok = Ok;
    type Error = E;
    fn serialize_field<T: ?Sized + Serialize>(&mut self, _: &T) -> Result<(), E> {
        match self.never {}
    }
    fn end(self) -> Result<Ok, E> {
        match self.never {}
    }
}

impl<Ok, E: Error> SerializeMap for Impossible<Ok, E> {
    type Ok = Ok;
    type Error = E;
    fn serialize_entry<K: ?Sized + Serialize, V: ?Sized + Serialize>(
        &mut self,
        _: &K,
        _: &V,
    ) -> Result<(), E> {
        match self.never {}
    }
    fn end(self) -> Result<Ok, E> {
        match self.never {}
    }
}

impl<Ok, E: Error> SerializeStruct for Impossible<Ok, E> {
    type Ok = Ok;
    type Error = E;
    fn serialize_field<T: ?Sized + Serialize>(&mut self, _: &'static str, _: &T) -> Result<(), E> {
        match self.never {}
    }
    fn end(self) -> Result<Ok, E> {
        match self.never {}
    }
}

impl<Ok, E: Error> SerializeStructVariant for Impossible<Ok, E> {
    type Ok = Ok;
    type Error = E;
    fn serialize_field<T: ?Sized + Serialize>(&mut self, _: &'static str, _: &T) -> Result<(), E> {
        match self.never {}
    }
    fn end(self) -> Result<Ok, E> {
        match self.never {}
    }
}
